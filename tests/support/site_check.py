#!/usr/bin/python3
"""Checks of a qfx site as a web server and a browser meet it.

  site_check.py links SITE
      Serves SITE over HTTP on the loopback and fetches every link and
      stylesheet of every page: each must be a file there (a relative
      --link-prefix reaches the board's files through a link in SITE).
  site_check.py layout SITE CHROMIUM WORK OUT PAGE...
      Renders each PAGE in headless Chromium at 360 and at 1280 CSS pixels
      wide, inside frames of a page served beside the site, and measures
      the DOM: the page must not scroll sideways; an art block that is
      wider than the page scrolls on its own, inside the page (and the
      pages hold one that is wider than 360 px); at 360 the
      description of a file is under its name, at 1280 beside it. Then
      screenshots of the first PAGE at both widths go to OUT, and each is
      looked at: its width, and that it shows more than a blank page.

Prints one line per problem; exit 0 when there is none, 1 otherwise.
"""
import functools
import html.parser
import http.server
import json
import os
import struct
import subprocess
import sys
import threading
import urllib.error
import urllib.parse
import urllib.request
import zlib

WIDTHS = (360, 1280)


class Server:
    """SITE over HTTP, with the measuring page at /__measure.html."""

    def __init__(self, site, measure_page=""):
        measure = measure_page.encode("utf-8")

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=site, **kwargs)

            def do_GET(self):
                if self.path == "/__measure.html":
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                    self.send_header("Content-Length", str(len(measure)))
                    self.end_headers()
                    self.wfile.write(measure)
                    return
                super().do_GET()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *args):
        self.httpd.shutdown()
        self.httpd.server_close()


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.targets = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name == "href" and tag in ("a", "link"):
                self.targets.append(value)


def check_links(site):
    problems = []
    pages = sorted(p for p in os.listdir(site) if p.endswith(".html"))
    checked = {}
    with Server(site) as server:
        for page in pages:
            parser = Links()
            with open(os.path.join(site, page), encoding="utf-8") as f:
                parser.feed(f.read())
            page_url = server.base + page
            for target in parser.targets:
                url = urllib.parse.urldefrag(urllib.parse.urljoin(page_url, target))[0]
                if not url.startswith(server.base):
                    problems.append("%s: %s leaves the site" % (page, target))
                    continue
                if url not in checked:
                    try:
                        with urllib.request.urlopen(url) as response:
                            checked[url] = response.status
                    except urllib.error.HTTPError as error:
                        checked[url] = error.code
                if checked[url] != 200:
                    problems.append("%s: %s gives %d" % (page, target, checked[url]))
    print("%d pages, %d distinct links" % (len(pages), len(checked)))
    return problems


MEASURE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>measure</title></head><body>
%s
<pre id="out"></pre>
<script>
window.addEventListener("load", function () {
  var results = [];
  document.querySelectorAll("iframe").forEach(function (frame) {
    var doc = frame.contentDocument;
    var root = doc.documentElement;
    var r = {page: frame.dataset.page, width: +frame.dataset.width,
             scrollWidth: root.scrollWidth, clientWidth: root.clientWidth, pres: [], rows: []};
    doc.querySelectorAll("pre").forEach(function (pre) {
      var box = pre.getBoundingClientRect();
      r.pres.push({scrollWidth: pre.scrollWidth, clientWidth: pre.clientWidth,
                   right: box.right});
    });
    doc.querySelectorAll("table.files tbody tr").forEach(function (row, k) {
      if (k >= 3) return;
      var name = row.querySelector("td.name").getBoundingClientRect();
      var desc = row.querySelector("td.desc").getBoundingClientRect();
      r.rows.push({nameBottom: name.bottom, nameTop: name.top, descTop: desc.top,
                   descLeft: desc.left, nameRight: name.right});
    });
    results.push(r);
  });
  document.getElementById("out").textContent = JSON.stringify(results);
});
</script></body></html>
"""


def chromium(binary, work, profile, args):
    command = ["timeout", "60", binary, "--headless", "--no-sandbox", "--disable-gpu",
               "--no-first-run", "--hide-scrollbars", "--user-data-dir=" + os.path.join(work, profile)]
    return subprocess.run(command + args, capture_output=True, text=True)


def png_look(path):
    """Width, height and the number of distinct pixel rows of an 8-bit PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at = 8
    idat = b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = {2: 3, 6: 4, 0: 1, 4: 2}[colour]
    stride = width * channels
    raw = zlib.decompress(idat)
    rows = set()
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[x] = (line[x] + guess) & 255
        rows.add(bytes(line))
        previous = line
    return width, height, len(rows)


def check_layout(site, binary, work, out, pages):
    problems = []
    frames = "".join(
        '<iframe data-page="%s" data-width="%d" src="/%s" style="width:%dpx;height:900px;'
        'border:0"></iframe>\n' % (page, width, page, width)
        for page in pages for width in WIDTHS)
    with Server(site, MEASURE % frames) as server:
        run = chromium(binary, work, "measure",
                       ["--virtual-time-budget=10000", "--window-size=1400,1000", "--dump-dom",
                        server.base + "__measure.html"])
        if run.returncode != 0:
            return ["chromium --dump-dom failed (%d): %s" % (run.returncode, run.stderr[-2000:])]
        start = run.stdout.find('<pre id="out">')
        end = run.stdout.find("</pre>", start)
        try:
            results = json.loads(html.unescape(run.stdout[start + 14:end]))
        except ValueError:
            return ["no measurements in the DOM: " + run.stdout[-2000:]]
        scrolled = 0
        for r in results:
            where = "%s at %d px" % (r["page"], r["width"])
            print("%s: scroll width %d, client width %d, %d art blocks, rows %s" %
                  (where, r["scrollWidth"], r["clientWidth"], len(r["pres"]), r["rows"][:1]))
            if r["clientWidth"] != r["width"]:
                problems.append("%s: the frame is %d px wide" % (where, r["clientWidth"]))
            if r["scrollWidth"] > r["clientWidth"]:
                problems.append("%s: the page scrolls sideways (%d > %d)" %
                                (where, r["scrollWidth"], r["clientWidth"]))
            for pre in r["pres"]:
                if pre["right"] > r["clientWidth"] + 0.5:
                    problems.append("%s: an art block reaches past the page (%s)" % (where, pre))
            if r["width"] == 360:
                scrolled += sum(p["scrollWidth"] > p["clientWidth"] for p in r["pres"])
            for row in r["rows"]:
                under = row["descTop"] >= row["nameBottom"] - 0.5
                if r["width"] == 360 and not under:
                    problems.append("%s: a description is not under its name (%s)" % (where, row))
                if r["width"] == 1280 and (under or row["descLeft"] < row["nameRight"]):
                    problems.append("%s: a description is not beside its name (%s)" %
                                    (where, row))
        # The pages must hold art wider than a phone, or none of this shows.
        if scrolled == 0:
            problems.append("no art block at 360 px is wider than its box")
        for width in WIDTHS:
            shot = os.path.join(out, "export-%s-%d.png" % (pages[0].replace(".html", ""), width))
            if os.path.exists(shot):
                os.remove(shot)
            run = chromium(binary, work, "shot%d" % width,
                           ["--window-size=%d,1400" % width, "--screenshot=" + shot,
                            server.base + pages[0]])
            if run.returncode != 0 or not os.path.exists(shot):
                problems.append("no screenshot at %d px: %s" % (width, run.stderr[-2000:]))
                continue
            shot_width, height, rows = png_look(shot)
            print("%s: %dx%d, %d distinct rows" % (shot, shot_width, height, rows))
            if shot_width != width:
                problems.append("%s is %d px wide" % (shot, shot_width))
            if rows < 20:
                problems.append("%s is nearly blank (%d distinct rows)" % (shot, rows))
    return problems


def main(argv):
    if len(argv) == 3 and argv[1] == "links":
        problems = check_links(argv[2])
    elif len(argv) >= 7 and argv[1] == "layout":
        problems = check_layout(argv[2], argv[3], argv[4], argv[5], argv[6:])
    else:
        print(__doc__)
        return 2
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
