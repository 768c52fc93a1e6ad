# Prints the parts whose bytes differ between two packages, as a JSON list. Arguments: A B.
import sys, json, zipfile
a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
names = sorted(set(a.namelist()) | set(b.namelist()))
print(json.dumps([n for n in names if n not in a.namelist() or n not in b.namelist() or a.read(n) != b.read(n)]))
