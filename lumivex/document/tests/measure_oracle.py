"""The measure dialog's texts for lines given as
"x1,y1,x2,y2,arcx,arcy,unit,flip,angle" arguments, one output line each:
points|distance|angle, computed with Python's math."""
import math
import sys

for arg in sys.argv[1:]:
    x1, y1, x2, y2 = (int(v) for v in arg.split(",")[:4])
    arcx, arcy = (float(v) for v in arg.split(",")[4:6])
    unit, flip = (int(v) for v in arg.split(",")[6:8])
    image_angle = float(arg.split(",")[8])
    points = " (%d, %d) - (%d, %d) %.3f ピクセル" % (x1, y1, x2, y2, math.hypot(x2 - x1, y2 - y1))
    if (x1, y1) == (x2, y2):
        print("%s| --------| --------" % points)
        continue
    sky = math.hypot(abs(x2 - x1) * arcx, abs(y2 - y1) * arcy) / (3600.0, 60.0, 1.0)[unit]
    a, b = x2 - x1, y2 - y1
    if flip == 1:
        a = -a
    if flip == 2:
        b = -b
    angle = math.degrees(math.atan2(a, b)) + 180.0 + image_angle
    if angle >= 360.0:
        angle -= 360.0
    print("%s|%s|%s" % (points, (" %f" % sky)[:8], (" %f" % angle)[:8]))
