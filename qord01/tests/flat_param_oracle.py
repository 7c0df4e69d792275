"""The flattening parameter files as Python's configparser sees them.

flat_param_oracle.py read FILE OUT: writes "section key value" lines,
sorted, of every value in FILE.
flat_param_oracle.py write FILE VERSION: writes a file of that version
with a point list shorter than its count and one longer than 100.
"""
import configparser
import sys


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "read":
        cp = configparser.ConfigParser(interpolation=None)
        cp.optionxform = str
        cp.read(path, encoding="utf-8")
        with open(sys.argv[3], "w") as f:
            for s in sorted(cp.sections()):
                for k in sorted(cp[s]):
                    f.write("%s %s %s\n" % (s, k, cp[s][k]))
        return 0
    cp = configparser.ConfigParser(interpolation=None)
    cp.optionxform = str
    cp["General"] = {"FileOwner": "Lumivex", "FileId": "Flat", "FileVersion": sys.argv[3], "Method": "2",
                     "Point": "yes", "GraphDir": "1", "Calc": "1", "Func": "3"}
    cp["ThumbnailRGB"] = {"PointCenter": "12,34", "PointArray": "3,5,6,7,8"}
    cp["ThumbnailR"] = {"PointArray": "150," + ",".join(str(i) for i in range(300))}
    cp["GraphRGB"] = {"A": "-0.25", "LinearC": "812.5"}
    with open(path, "w") as f:
        cp.write(f)
    return 0


if __name__ == "__main__":
    sys.exit(main())
