#!/usr/bin/env python3
"""Instructions a frame from callgrind dumps of render_bench (see its header):
each dump holds one benchmark's frames, its description "NAME frames=N".
Prints each project benchmark beside its bare one and their ratio. Give it
the main thread's dumps only (--separate-threads=yes, files ending -01):
other threads (picture decoding, font loading) run whenever they run."""
import re
import sys

counts = {}
for path in sys.argv[1:]:
    desc, total = None, None
    with open(path, errors="replace") as f:  # names in the file are UTF-8 or not
        for line in f:
            if line.startswith("desc: Trigger: Client Request: "):
                desc = line[len("desc: Trigger: Client Request: "):].strip()
            elif line.startswith("summary:"):
                total = int(line.split()[1])
    if not desc or total is None:
        continue
    m = re.match(r"(.*) frames=(\d+)$", desc)
    if m and int(m.group(2)) > 0:
        counts[m.group(1)] = total / int(m.group(2))

for name, ir in sorted(counts.items()):
    if name.startswith("BM_Bare"):
        continue
    bare = counts.get(name.replace("BM_", "BM_Bare", 1))
    if bare:
        print(f"{name:28} {ir/1e6:9.2f} M  bare {bare/1e6:9.2f} M  {ir/bare:5.2f}x (instructions a frame)")
