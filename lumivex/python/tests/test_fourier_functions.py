"""lumivex.processing's Fourier functions against numpy: fft/ifft (the work
object's forward exponent is +i, so its imaginary parts are numpy's
negated), fftshift, amp_phase, hann and poc written from their formulas;
plane 0 only; the refusals and their messages."""
import os
import sys
import tempfile

import numpy as np
from astropy.io import fits

import lumivex
import pyhost

P = lumivex.processing
Image = lumivex.Image
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def raises(exc, fn, text=None):
    try:
        fn()
    except exc as e:
        if text is not None and str(e) != text:
            print("  message:", str(e))
            return False
        return True
    except BaseException as e:  # noqa: B036 - the wrong kind is the finding
        print("  raised", type(e).__name__, e)
        return False
    return False


def img(a):
    return Image.fromarray(np.ascontiguousarray(a, dtype=np.float32))


def near(got, want, scale, rel):
    return got.shape == want.shape and np.max(np.abs(got - want)) <= rel * scale


rng = np.random.default_rng(5)


def hann_weights(n):
    y, x = np.mgrid[0:n, 0:n]
    d = np.hypot(x - n // 2, y - n // 2)
    r = n // 2
    return np.where(d < r, 0.5 + 0.5 * np.cos(np.pi * d / max(r, 1)), 0.0)


# Both block policies: a plane gathered from line blocks, and one in place.
for policy in (0, 1):
    pyhost.set_allocation_policy(policy)
    for n in (1, 2, 64, 512):
        x = rng.uniform(-10, 10, (n, n)).astype(np.float32)
        src = img(x)
        F = np.fft.fft2(x.astype(np.float64))
        scale = max(np.max(np.abs(F)), 1.0)
        re, im = P.fft(src)
        check(near(re.ToArray(), F.real, scale, 1e-5), "fft real part, side %d, policy %d" % (n, policy))
        check(near(im.ToArray(), -F.imag, scale, 1e-5), "fft imaginary part, side %d, policy %d" % (n, policy))
        back = P.ifft(re, im).ToArray()
        check(near(back, x, 10.0, 1e-5), "ifft(fft(x)) restores x, side %d, policy %d" % (n, policy))
        # numpy's inverse of the conjugated spectrum is the same image.
        spec_re = rng.uniform(-5, 5, (n, n)).astype(np.float32)
        spec_im = rng.uniform(-5, 5, (n, n)).astype(np.float32)
        want = np.fft.ifft2(spec_re - 1j * spec_im.astype(np.float64)).real
        check(near(P.ifft(img(spec_re), img(spec_im)).ToArray(), want, 5.0, 1e-5),
              "ifft against numpy, side %d, policy %d" % (n, policy))
        check(np.array_equal(src.ToArray(), x), "fft leaves its argument unchanged")
        if n >= 2:
            check(np.array_equal(P.fftshift(src).ToArray(), np.fft.fftshift(x)), "fftshift, side %d" % n)
            check(np.array_equal(P.fftshift(P.fftshift(src)).ToArray(), x), "fftshift twice, side %d" % n)
            amp, ph = P.amp_phase(img(spec_re), img(spec_im))
            check(near(amp.ToArray(), np.fft.fftshift(np.hypot(spec_re, spec_im)), 7.1, 1e-6),
                  "amp_phase amplitude, side %d" % n)
            check(near(ph.ToArray(), np.fft.fftshift(np.arctan2(spec_im, spec_re)), np.pi, 1e-6),
                  "amp_phase phase, side %d" % n)
        check(near(P.hann(src).ToArray(), x * hann_weights(n), 10.0, 1e-6), "hann, side %d" % n)

pyhost.set_allocation_policy(0)

# poc: conj(A) B normalised where the product is not 0, else A as it was.
n = 64
ar, ai, br, bi = (rng.uniform(-3, 3, (n, n)).astype(np.float32) for _ in range(4))
ar[0, 0] = ai[0, 0] = 0.0
a = ar.astype(np.float64) + 1j * ai
b = br.astype(np.float64) + 1j * bi
prod = np.conj(a) * b
want = np.where(np.abs(prod) > 0, prod / np.where(np.abs(prod) > 0, np.abs(prod), 1), a)
pr, pi_ = P.poc(img(ar), img(ai), img(br), img(bi))
check(near(pr.ToArray(), want.real, 1.0, 1e-5) and near(pi_.ToArray(), want.imag, 1.0, 1e-5), "poc against numpy")

# The correlation surface of a rolled image peaks at the roll.
base = rng.uniform(0, 1, (n, n)).astype(np.float32)
moved = np.roll(base, (5, -3), axis=(0, 1))
fa, fb = P.fft(img(base)), P.fft(img(moved))
surface = P.ifft(*P.poc(fa[0], fa[1], fb[0], fb[1])).ToArray()
peak = np.unravel_index(np.argmax(surface), surface.shape)
check(peak == (5, (-3) % n), "poc of a rolled image peaks at the roll, got %r" % (peak,))

# Three planes: plane 0 only; the further planes of the results stay 0.
x3 = rng.uniform(-1, 1, (3, 32, 32)).astype(np.float32)
re3, im3 = P.fft(img(x3))
got = re3.ToArray()
check(got.shape == (3, 32, 32) and not got[1:].any() and not im3.ToArray()[1:].any(), "fft of three planes")
check(near(got[0], np.fft.fft2(x3[0]).real, 64.0, 1e-4), "fft of three planes transforms plane 0")

# log_polar: the resampling's arguments matter; the spectrum is not changed.
lr, li = P.fft(img(base))
one = P.log_polar(lr, li, 0, False, 0, 360, False).ToArray()
two = P.log_polar(lr, li, 4, True, 0, 180, True).ToArray()
check(one.shape == (n, n) and np.all(np.isfinite(one)) and not np.array_equal(one, two),
      "log_polar uses its arguments")
check(np.array_equal(lr.ToArray(), P.fft(img(base))[0].ToArray()), "log_polar leaves its argument unchanged")

# Refusals, in the order of the checks: wrong sizes, ValueError.
sq = img(np.zeros((256, 256)))
small = img(np.zeros((128, 128)))
wide = img(np.zeros((200, 300)))
odd = img(np.zeros((48, 48)))
check(raises(ValueError, lambda: P.hann(wide), "width != height"), "hann of 300 x 200")
check(raises(ValueError, lambda: P.fft(wide), "width != height"), "fft of 300 x 200")
check(raises(ValueError, lambda: P.amp_phase(sq, wide), "width != height (imgImag)"), "amp_phase imgImag")
check(raises(ValueError, lambda: P.ifft(sq, small), "Invalid size: (256, 128)"), "ifft of 256 and 128")
check(raises(ValueError, lambda: P.poc(sq, sq, wide, sq), "width != height (imgRealB)"), "poc imgRealB")
check(raises(ValueError, lambda: P.poc(wide, sq, sq, wide), "width != height (imgRealA)"), "poc order")
check(raises(ValueError, lambda: P.poc(sq, small, sq, small), "Invalid size: (256, 128, 256, 128)"),
      "poc widths")
check(raises(ValueError, lambda: P.fftshift(odd), "Invalid size: 48 is not a power of 2"), "side 48")
check(raises(TypeError, lambda: P.ifft(sq, None)), "None as an image")
check(pyhost.head(P.fft(sq)[0]) is None, "a Fourier result carries no history")

# Between clamp and the scalar arithmetic, in this order, with their titles.
FOURIER = {"hann": "ハン窓関数", "fft": "高速フーリエ変換関数", "ifft": "高速逆フーリエ変換関数",
           "amp_phase": "振幅位相変換関数", "log_polar": "対数極座標変換関数",
           "fftshift": "スペクトル中心シフト関数", "poc": "位相限定相関法"}
# A plate solution describes the image's pixels: the window keeps it, and
# every result of frequencies, of pixels made from them or of swapped
# quadrants drops it with the header's note.
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "solved.fits")
    hdu = fits.PrimaryHDU(rng.uniform(0, 10, (32, 32)).astype(np.float32))
    for key, value in (("CTYPE1", "RA---TAN"), ("CTYPE2", "DEC--TAN"), ("CRVAL1", 83.8), ("CRVAL2", -5.4),
                       ("CRPIX1", 10.0), ("CRPIX2", 8.0), ("CD1_1", -2.8e-4), ("CD1_2", 0.0), ("CD2_1", 0.0),
                       ("CD2_2", 2.8e-4)):
        hdu.header[key] = value
    hdu.writeto(path)
    solved = lumivex.io.open_fits(path)
    # The solved image stands for the spectra too: they carry what it carries.
    spectrum = P.fft(solved)
    results = {
        "fft": spectrum[0], "fft (imaginary)": spectrum[1], "ifft": P.ifft(solved, solved),
        "amp_phase": P.amp_phase(solved, solved)[0], "amp_phase (phase)": P.amp_phase(solved, solved)[1],
        "log_polar": P.log_polar(solved, solved, 0, False, 0, 360, False), "fftshift": P.fftshift(solved),
        "poc": P.poc(solved, solved, solved, solved)[0], "poc (imaginary)": P.poc(solved, solved, solved, solved)[1],
    }
    for what, result in results.items():
        header = result.GetHeader()
        operation = what.split()[0]
        check(not any(k.strip() in ("CTYPE1", "CRPIX1", "CD1_1") for k in header), "%s keeps the solution" % what)
        # The dictionary holds the last HISTORY card, from its 12th column.
        check("solution removed (%s): " % operation in header.get("HISTORY ", ""),
              "%s's note: %r" % (what, header.get("HISTORY ")))
    check("CRPIX1  " in P.hann(solved).GetHeader(), "hann drops the solution")

names = list(vars(P))
check([n for n in names if n in FOURIER] == list(FOURIER), "the Fourier functions' order")
check(names.index("clamp") < names.index("hann") and names.index("poc") < names.index("add"),
      "after clamp, before add")
for name, title in FOURIER.items():
    check("\n\n" + title + "\n\n" in getattr(P, name).__doc__, "%s's docstring title" % name)

if failures:
    for f in failures:
        print("FAIL:", f)
    sys.exit(1)
print("ok")
