# The parts of two zip packages that differ in bytes (or exist in only one), as a JSON list.
# Arguments: FIRST SECOND.
import json, sys, zipfile

a, b = (zipfile.ZipFile(p) for p in sys.argv[1:3])
names = sorted(set(a.namelist()) | set(b.namelist()))
changed = [n for n in names
           if n not in a.namelist() or n not in b.namelist() or a.read(n) != b.read(n)]
print(json.dumps(changed))
