#!/usr/bin/python3
"""The page in a real browser (headless chromium): it loads without a console
error; Start gives a running AudioContext with the card's samples flowing; the
canvas shows the same picture as the native build for the same frame; the
whole show runs to its end by itself; a hidden tab holds a second run, and
Escape (a short tap) ends it at once; a dropped XM module is converted by the
page exactly as mxmtool converts it and plays, and a damaged one is refused
with the converter's message while the page stays usable.

Usage: browser_test.py WEB_DIR NATIVE_BUILD [--screenshots DIR]
  WEB_DIR       the page (build/web)
  NATIVE_BUILD  the native build folder (horizon, mxmtool, data/)
Skipped, with a message, where chromium, chromium-driver or selenium is missing.
"""
import argparse
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

SONGS = ["/usr/share/games/bomberclone/music/zb-tnt.xm", "/usr/share/games/ballz/finalman-quickie.xm"]
# Parts of the show by number, and how far into one a picture of it is taken.
TITLE, TORUS_FLIGHT, GREETINGS = 6, 10, 19
SHOTS = {TITLE: ("title", 5.0), TORUS_FLIGHT: ("torus-flight", 1.0), GREETINGS: ("greetings", 2.5)}

failures = []


def check(ok, what, detail=""):
    print(("ok   " if ok else "FAIL ") + what + (": " + detail if detail and not ok else ""), flush=True)
    if not ok:
        failures.append(what)
    return ok


def part_steps(log, frame):
    """(part, animation steps since the part began) of a logged frame: what its picture depends on."""
    part, steps = None, 0
    for e in log:
        if e["part"] != part:
            part, steps = e["part"], 0
        steps += e["step"]
        if e["frame"] == frame:
            return part, steps
    return None


def native_frame(native, key):
    """The native run's frame log line for (part, steps), or None."""
    log = [json.loads(line) for line in open(os.path.join(native, "frames.log"))]
    return next((e for e in log if part_steps(log, e["frame"]) == key), None)


def native_picture(native, e, w, h):
    """The native run's FrameBuffer of a logged frame, as the w x h RGB a 320-wide mode shows, or None."""
    if not e:
        return None
    raw = open(os.path.join(native, "%06d.rgb565" % e["frame"]), "rb").read()
    rows = 200 if h == 400 else 240  # the 200-line modes show FrameBuffer's rows 0-199
    rgb = bytearray()
    for y in range(h):
        row = raw[(y * rows // h) * 640:(y * rows // h + 1) * 640]
        for x in range(w):
            c = row[2 * (x * 320 // w)] | row[2 * (x * 320 // w) + 1] << 8
            r, g, b = c >> 11, (c >> 5) & 63, c & 31
            rgb += bytes(((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)))
    return bytes(rgb)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("web")
    parser.add_argument("native")
    parser.add_argument("--screenshots", help="save pictures of the title, a torus flight and the greetings here")
    args = parser.parse_args()
    why = browser.missing()
    if why:
        print("SKIP: the browser test needs chromium and chromium-driver: " + why)
        return 0
    horizon = os.path.join(args.native, "horizon")
    mxmtool = os.path.join(args.native, "mxmtool")
    data = os.path.join(args.native, "data")
    work = browser.temp_folder("horizon-browser-")

    # The native build's frames of the show's first seconds, to compare the canvas with.
    native = os.path.join(work, "native")
    os.makedirs(native)
    subprocess.run([horizon, "--headless", "--data", data, "--escape-at", "12", "--log-frames",
                    os.path.join(native, "frames.log"), "--dump-frames", native], check=True,
                   stdout=subprocess.DEVNULL)

    with browser.Page(args.web) as page:
        page.open()
        check(page.horizon("state") == "ready", "the page loads its show and data", page.horizon("state"))
        errors = [e for e in page.console_entries() if e["level"] == "SEVERE"]
        check(not errors, "no console error on loading", str(errors))

        # --- the whole show, from Start to its own end ---
        page.click("start")
        page.wait(lambda: page.horizon("audio")["nonZero"] > 0, 20, "the card's samples")
        audio = page.horizon("audio")
        check(audio["state"] == "running" and audio["rate"] > 0, "Start gives a running AudioContext", str(audio))
        compared = False
        shots = {}
        started = page.horizon("startedAt")
        while page.horizon("state") == "running":
            got = page.canvas()
            key = part_steps(got["log"], got["frame"])
            since = page.js("return performance.now()") - started
            if key and key[0] == TITLE and since >= 5000 and not compared:
                compared = True
                rgb = bytes(b for i, b in enumerate(got["rgba"]) if i % 4 != 3)
                check(any(rgb), "the canvas is not black 5 s in")
                mine = next(e for e in got["log"] if e["frame"] == got["frame"])
                theirs = native_frame(native, key)
                check(theirs is not None and theirs["crc"] == mine["crc"],
                      "the frame 5 s in has the native build's FrameBuffer crc for its part and step",
                      "page %s, native %s" % (mine, theirs))
                want = native_picture(native, theirs, got["w"], got["h"])
                differ = sum(1 for i in range(0, len(rgb), 3) if want and rgb[i:i + 3] != want[i:i + 3])
                check(want is not None and differ == 0,
                      "the canvas 5 s in is the native build's picture of that frame (%dx%d)" % (got["w"], got["h"]),
                      "no native frame %s" % (key,) if want is None else "%d pixels differ" % differ)
            if key and key[0] in SHOTS and key[0] not in shots and key[1] >= 70 * SHOTS[key[0]][1]:
                shots[key[0]] = True
                if args.screenshots:
                    os.makedirs(args.screenshots, exist_ok=True)
                    page.driver.find_element("id", "stage").screenshot(
                        os.path.join(args.screenshots, SHOTS[key[0]][0] + ".png"))
            if since > 240000:
                break
            time.sleep(0.05)
        check(compared, "the title was on the canvas 5 s in")
        check(len(shots) == len(SHOTS), "the title, a torus flight and the greetings were seen", str(shots))
        check(page.horizon("state") == "ended" and page.horizon("exitCode") == 0,
              "the show ends by itself with exit code 0", "%s %s" % (page.horizon("state"), page.horizon("exitCode")))

        # --- play again, and end it with a short tap of Escape ---
        page.click("start")
        page.wait(lambda: page.horizon("pictures") > 120, 30, "pictures of the second run")
        # A hidden tab holds the show: no frames while hidden, and the music
        # clock goes on from where it was instead of racing through the time away.
        before = page.horizon("log")[-1]
        page.js("Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});"
                "document.dispatchEvent(new Event('visibilitychange'));")
        time.sleep(0.5)
        held = len(page.horizon("log"))
        time.sleep(2)
        still = len(page.horizon("log"))
        suspended = page.horizon("audio")["state"]
        page.js("delete document.hidden; document.dispatchEvent(new Event('visibilitychange'));")
        page.wait(lambda: len(page.horizon("log")) > still + 35, 5, "frames after the tab is shown again")
        after = next(e for e in page.horizon("log") if e["frame"] > still)
        moved = (after["clock"] - before["clock"]) / 1193182
        check(still == held and suspended == "suspended" and moved < 1.0,
              "a hidden tab holds the show and its sound, and the music goes on from where it was",
              "%d frames while hidden, sound %s, music clock moved %.2f s" % (still - held, suspended, moved))
        page.tap("\ue00c")  # Escape
        try:
            page.wait(lambda: page.horizon("state") == "ended", 5, "the end after Escape")
        except TimeoutError:
            print(page.js("return [document.hidden, document.activeElement.id, horizon.log.length, horizon.escapeAt,"
                          " horizon.pictures, horizon.audio]"))
            raise
        took = page.horizon("endedAt") - page.horizon("escapeAt")
        check(took <= 100, "Escape ends the show within 0.1 s", "%.0f ms" % took)
        check(page.horizon("exitCode") == 0, "the show ended by Escape exits with 0")

        # --- the visitor's song ---
        song = next((s for s in SONGS if os.path.exists(s)), os.path.join(data, "quartz-horizon.xm"))
        xm = open(song, "rb").read()
        damaged = xm[:len(xm) // 3]
        bad = os.path.join(work, "damaged.xm")
        open(bad, "wb").write(damaged)
        refusal = subprocess.run([mxmtool, "convert", bad, os.path.join(work, "damaged.mxm")],
                                 capture_output=True, text=True)
        reason = refusal.stderr.strip().split(": ", 2)[-1]
        page.drop_file("damaged.xm", damaged)
        page.wait(lambda: page.horizon("songMessage"), 10, "the converter's answer")
        message = page.horizon("songMessage")
        check(refusal.returncode == 1 and reason in message and "refused" in message,
              "a damaged XM is refused with the converter's message", "%r / %r" % (reason, message))
        check(page.horizon("song") == "demo" and page.js("return !document.getElementById('start').disabled"),
              "after a refused song the page keeps the demo's and stays usable")

        mxm = os.path.join(work, "song.mxm")
        summary = subprocess.run([mxmtool, "convert", song, mxm], capture_output=True, text=True, check=True).stdout
        page.drop_file(os.path.basename(song), xm)
        page.wait(lambda: page.horizon("song") != "demo", 10, "the song to be taken")
        message = page.horizon("songMessage")
        check(summary.split(": ", 1)[1].strip() in message, "a dropped XM shows the converter's summary",
              "%r / %r" % (summary, message))
        converted = bytes(page.js("return Array.from(Module.FS.readFile('/song/module.mxm'))"))
        check(converted == open(mxm, "rb").read(), "the page converts the XM to the same MXM as mxmtool")
        before = page.horizon("audio")["nonZero"]
        page.click("start")
        page.wait(lambda: page.horizon("pictures") > 200, 30, "pictures of the run to the dropped song")
        try:  # a song may begin quietly: up to 20 s for a second of sound
            page.wait(lambda: page.horizon("audio")["nonZero"] - before > page.horizon("audio")["rate"], 20,
                      "the dropped song's sound")
        except TimeoutError:
            pass
        played = page.horizon("audio")["nonZero"] - before
        rows = {(e["order"], e["row"]) for e in page.horizon("log")}
        check(page.horizon("state") == "running" and played > page.horizon("audio")["rate"] and len(rows) > 8,
              "the show runs to the dropped song with its sound",
              "state %s, %d samples, %d song positions" % (page.horizon("state"), played, len(rows)))
        page.tap("\ue00c")
        page.wait(lambda: page.horizon("state") == "ended", 5, "the end after Escape")

        errors = [e for e in page.console_entries() if e["level"] == "SEVERE"]
        check(not errors, "no console error in the runs", str(errors))
    print("%d checks failed" % len(failures) if failures else "all browser checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
