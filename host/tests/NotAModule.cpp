// A shared library without the module exports.
extern "C" __attribute__((visibility("default"))) int NotAModuleAnswer() {
  return 42;
}
