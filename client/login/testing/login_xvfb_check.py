"""The staged client's login window on Xvfb, driven through the
accessibility bus as a user drives it: dogtail finds "登录" on the front
page and presses it, types into the account and password fields and sees
the sign-in button disabled at five password characters and enabled at
six; ImageMagick's import shoots the front page, the environment page
(reached through "环境配置" and left through "取消"), the login page and the
connecting page a sign-in shows while the service (a listener that never
answers) keeps it waiting.

    login_xvfb_check.py PROGRAM_FOLDER OUT_FOLDER
"""

import os
import socket
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402

PROGRAM = os.path.join(sys.argv[1], "Corvala")
OUT = sys.argv[2]

ACCESS = r'''
import sys
from dogtail.config import config
config.checkForA11y = False
# dogtail logs what it types (passwords too) to a file of its own.
config.logDebugToFile = False
config.defaultDelay = 0
config.actionDelay = 0
config.typingDelay = 0.01
config.searchBackoffDuration = 0.1
config.searchCutoffCount = 50
import pyatspi
from dogtail import rawinput, tree
pyatspi.setTimeout(2000, 2000)
app = tree.root.application("Corvala")
what = sys.argv[1]

def showing(n):
    return n.getState().contains(pyatspi.STATE_SHOWING)

def login_button():
    return app.findChild(lambda n: n.name == "登录" and
                         n.roleName == "push button" and showing(n))

if what == "front":
    button = login_button()
    button.doActionNamed("Press")
    print("pressed")
elif what == "press":
    app.findChild(lambda n: n.name == sys.argv[2] and
                  n.roleName == "push button" and
                  showing(n)).doActionNamed("Press")
    print("pressed")
elif what == "showing":
    app.findChild(lambda n: n.name == sys.argv[2] and showing(n))
    print("showing")
elif what == "account":
    field = app.findChild(lambda n: n.roleName == "text" and showing(n))
    field.click()
    field.typeText(sys.argv[2])
    print("account", field.queryText().getText(0, -1))
elif what == "password":
    field = app.findChild(lambda n: n.roleName == "password text" and
                          showing(n))
    # Typed key by key after what the field holds.
    field.click()
    rawinput.pressKey("End")
    rawinput.typeText(sys.argv[2])
    print("length", field.queryText().characterCount)
    print("enabled", login_button().sensitive)
'''


def access(env, *args):
    r = subprocess.run(["/usr/bin/python3", "-c", ACCESS] + list(args),
                       env=xs.client_env(env), capture_output=True, text=True,
                       timeout=60)
    return r.returncode, r.stdout, r.stderr


def main():
    env = xs.open_session("xvfb-login-")
    home = tempfile.mkdtemp(prefix="login-home-")
    xs.runtimes.append(home)
    # The service the sign-in asks: it takes connections and never answers,
    # so the connecting page stays up while it is shot.
    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(16)
    site = "http://127.0.0.1:%d" % silent.getsockname()[1]
    os.makedirs(os.path.join(home, "custom"), exist_ok=True)
    with open(os.path.join(home, "custom", "setting.ini"), "w") as ini:
        ini.write("[setting]\nconfApp=%s\ninit_site=%s\n" % (site, site))
    penv = dict(xs.program_env(env), CORVALA_HOME=home)
    with open(os.path.join(env["XDG_RUNTIME_DIR"], "program.log"), "wb") as log:
        program = xs.start([PROGRAM], penv, stdout=log, stderr=log)

    def window():
        found = xs.wait_for(lambda: xs.out(
            ["xdotool", "search", "--onlyvisible", "--pid",
             str(program.pid)], env).split(), timeout=20)
        return found[-1] if found else None

    def shoot(name):
        made = os.path.join(OUT, name)
        subprocess.run(["import", "-window", wid or "none", made], env=env,
                       capture_output=True, timeout=30)
        size = xs.out(["identify", "-format", "%w %h", made], env).split()
        xs.check(size == ["360", "430"], "%s is the 360 x 430 window (%s)" %
                 (name, size))

    wid = window()
    xs.check(wid is not None, "the client shows its window")
    shoot("login_page0.png")
    code, out, err = access(env, "press", "环境配置")
    xs.check(code == 0 and "pressed" in out, "dogtail presses 环境配置: %s" % err[-300:])
    code, out, err = access(env, "showing", "确定")
    xs.check(code == 0 and "showing" in out,
             "the environment page shows 确定: %s" % err[-300:])
    shoot("login_page4.png")
    code, out, err = access(env, "press", "取消")
    code2, out2, err2 = access(env, "showing", "环境配置")
    xs.check(code == 0 and code2 == 0 and "showing" in out2,
             "取消 goes back to the front page: %s %s" % (err[-300:], err2[-300:]))
    code, out, err = access(env, "front")
    xs.check(code == 0 and "pressed" in out, "dogtail presses 登录: %s" % err[-300:])
    code, out, err = access(env, "account", "user@example.com")
    xs.check(code == 0 and "account user@example.com" in out,
             "the account is typed: %s %s" % (out, err[-300:]))
    code, out, err = access(env, "password", "abcde")
    xs.check(code == 0 and "length 5" in out and "enabled False" in out,
             "five characters leave 登录 disabled: %s %s" % (out, err[-300:]))
    code, out, err = access(env, "password", "f")
    xs.check(code == 0 and "length 6" in out and "enabled True" in out,
             "the sixth enables it: %s %s" % (out, err[-300:]))
    shoot("login_page1.png")
    code, out, err = access(env, "front")
    xs.check(code == 0 and "pressed" in out, "dogtail presses 登录 to sign in: %s" % err[-300:])
    code, out, err = access(env, "showing", "连接中...")
    xs.check(code == 0 and "showing" in out,
             "the connecting page shows while the service is silent: %s" % err[-300:])
    shoot("login_page2.png")
    program.terminate()
    try:
        program.wait(15)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()
    log = open(os.path.join(env["XDG_RUNTIME_DIR"], "program.log"),
               errors="replace").read()
    xs.check("abcdef" not in log, "the password is not logged")
    silent.close()


if __name__ == "__main__":
    try:
        main()
    finally:
        xs.stop_all()
    sys.exit(1 if xs.failures else 0)
