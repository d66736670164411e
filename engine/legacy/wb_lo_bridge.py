#!/usr/bin/python3
"""Resident LibreOffice for workbench's legacy conversions.

usage: wb_lo_bridge.py PROFILE_DIR SOFFICE

Starts one headless LibreOffice with its profile in PROFILE_DIR/user, listening on a private
pipe, connects to it through UNO and then serves one JSON request per line on standard input,
answering one JSON line on standard output:

  {"in": PATH, "out": PATH, "filter": NAME}  ->  {"ok": true} | {"ok": false, "error": TEXT,
                                                                "alive": BOOL}
  {"quit": true}                             ->  office ended, then this process ends

The first line written is {"ready": true} once the office answers, or {"ok": false, "error": ...}
when it cannot start. "alive": false tells the caller the office is gone (it crashed or was
killed); this process then ends and a new one must be started. When standard input ends (the
program died without asking), the office is ended and PROFILE_DIR removed.

The caller starts this process as the leader of its own process group; LibreOffice stays in that
group, so killing the group ends everything on a time-out.
"""
import json
import os
import secrets
import shutil
import subprocess
import sys
import time

STARTUP_SECONDS = 120
QUIT_SECONDS = 20


def reply(obj):
    sys.stdout.write(json.dumps(obj, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def start_office(profile, soffice):
    import uno  # imported here so a missing python3-uno is reported as a reply, not a traceback

    pipe = "wb_lo_%d_%s" % (os.getpid(), secrets.token_hex(8))
    tmp = os.path.join(profile, "tmp")
    os.makedirs(tmp, exist_ok=True)
    env = dict(os.environ, TMPDIR=tmp)
    cmd = [soffice, "-env:UserInstallation=" + uno.systemPathToFileUrl(os.path.join(profile, "user")),
           "--headless", "--invisible", "--nologo", "--norestore", "--nodefault", "--nolockcheck",
           "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe]
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.monotonic() + STARTUP_SECONDS
    while True:
        try:
            ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            break
        except Exception:
            if proc.poll() is not None:
                raise RuntimeError("LibreOffice 启动后立即退出（退出码 %d）" % proc.returncode)
            if time.monotonic() > deadline:
                raise RuntimeError("LibreOffice 在 %d 秒内没有应答" % STARTUP_SECONDS)
            time.sleep(0.05)
    desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    desktop.getComponents()  # the desktop answers
    return proc, desktop


def prop(name, value):
    from com.sun.star.beans import PropertyValue
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def convert(desktop, src, dst, filter_name):
    import uno
    # Documents come from users: no macros, no links fetched, nothing shown.
    doc = desktop.loadComponentFromURL(
        uno.systemPathToFileUrl(src), "_blank", 0,
        (prop("Hidden", True), prop("ReadOnly", True), prop("MacroExecutionMode", 0),
         prop("UpdateDocMode", 0)))
    if doc is None:
        raise RuntimeError("LibreOffice 无法打开此文件")
    try:
        doc.storeToURL(uno.systemPathToFileUrl(dst),
                       (prop("FilterName", filter_name), prop("Overwrite", True)))
    finally:
        try:
            doc.close(True)
        except Exception:
            pass
    if not os.path.isfile(dst) or os.path.getsize(dst) == 0:
        raise RuntimeError("LibreOffice 没有写出结果")


def office_alive(proc, desktop):
    if proc.poll() is not None:
        return False
    try:
        desktop.getComponents()
        return True
    except Exception:
        return False


def end_office(proc, desktop):
    try:
        desktop.terminate()
    except Exception:
        pass
    try:
        proc.wait(timeout=QUIT_SECONDS)
    except subprocess.TimeoutExpired:
        pass  # the caller kills the process group


def error_text(e):
    text = getattr(e, "Message", "") or str(e) or type(e).__name__
    return text.strip().splitlines()[0] if text.strip() else type(e).__name__


def main():
    profile, soffice = sys.argv[1], sys.argv[2]
    try:
        proc, desktop = start_office(profile, soffice)
    except ImportError as e:
        reply({"ok": False, "error": "缺少 python3-uno（%s）" % e})
        return 1
    except Exception as e:
        reply({"ok": False, "error": error_text(e)})
        return 1
    reply({"ready": True})
    for line in sys.stdin:
        try:
            req = json.loads(line)
        except ValueError:
            reply({"ok": False, "error": "bad request", "alive": True})
            continue
        if req.get("quit"):
            end_office(proc, desktop)
            return 0
        try:
            convert(desktop, req["in"], req["out"], req["filter"])
            reply({"ok": True})
        except Exception as e:
            alive = office_alive(proc, desktop)
            reply({"ok": False, "error": error_text(e), "alive": alive})
            if not alive:
                return 1
    # The program is gone without asking: leave nothing behind.
    end_office(proc, desktop)
    shutil.rmtree(profile, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
