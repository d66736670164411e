/*
 * Answers service lookups from factories_, whose pointers it does not own; a factory passed to
 * Adopt is held in owned_, and Remove takes it out of both without deleting it.
 */
#pragma once
#include <keystone/SysService.h>

#include <memory>
#include <vector>

namespace keystone {

class TFactory;

class TServiceRegistry : public ISysService {
 public:
  static TServiceRegistry& Instance();
  void* QueryInterface(const QUuid& iid) override;
  IInterfacePtr Lookup(const QUuid& iid) override;

  void Add(TFactory* f);
  void Remove(TFactory* f);
  // The registry deletes `f` at ReleaseAll.
  void Adopt(TFactory* f);
  void ReleaseAll();

 private:
  std::vector<TFactory*> factories_;  // registration order
  std::vector<std::unique_ptr<TFactory>> owned_;
};

}  // namespace keystone
