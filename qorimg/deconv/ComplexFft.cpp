// The mixed-radix single-precision complex transform in FFTPACK's layout:
// self-sorting passes of radix 4, 2, 3, 5 and a general odd radix, the
// twiddles of every pass in one table, no scaling.
#include "qorimg/DeconvolutionCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumivex::deconv {
namespace {

// Reads slot i of the integer area behind the float data. The work array holds 2n floats of
// scratch, 2n floats of twiddles, then n, the factor count and the factors. For n = 8, work[32]
// holds 8, work[33] the count and work[34] the first factor. The slots hold int32 bits, not float
// values, so memcpy is used to avoid reading a float object as an int.
int FactorAt(const float* work, int n, int i) {
    std::int32_t v = 0;
    std::memcpy(&v, work + 4 * std::size_t(n) + std::size_t(i), sizeof v);
    return v;
}

void SetFactor(float* work, int n, int i, std::int32_t v) {
    std::memcpy(work + 4 * std::size_t(n) + std::size_t(i), &v, sizeof v);
}

// Index helpers in the passes' Fortran order: cc(i, j, k) with dimensions
// (ido, ip, l1) and ch(i, k, j) with (ido, l1, ip), all 1-based.
template <class T>
struct In {
    // The input of a pass: the leg j varies faster than the block k. With ido = 2 and ip = 3,
    // cc(1, 2, 1) is p[2] and cc(1, 1, 2) is p[6]. Odd i is a real part and the even i after it
    // the imaginary part.
    const T* p;
    int ido, ip;
    const T& operator()(int i, int j, int k) const {
        return p[std::size_t(i - 1) + std::size_t(ido) * (std::size_t(j - 1) + std::size_t(ip) * std::size_t(k - 1))];
    }
};
template <class T>
struct Out {
    // The output of a pass: here the leg j varies slowest. Reading in one order and writing in the
    // other is what sorts the result, so no bit-reversal step is needed.
    T* p;
    int ido, l1;
    T& operator()(int i, int k, int j) const {
        return p[std::size_t(i - 1) + std::size_t(ido) * (std::size_t(k - 1) + std::size_t(l1) * std::size_t(j - 1))];
    }
};

// s = -1 forward (conjugate twiddles, negative sines), +1 backward.
template <int S, class T>
inline void Twiddle(float wr, float wi, const T& xr, const T& xi, T& outr, T& outi) {
    // Multiplies x by the conjugate of w going forward and by w itself going backward, so one
    // table serves both directions. outr is written before outi is computed, so the outputs must
    // not overlap xr or xi.
    if constexpr (S < 0) {
        outr = wr * xr + wi * xi;
        outi = wr * xi - wi * xr;
    } else {
        outr = wr * xr - wi * xi;
        outi = wr * xi + wi * xr;
    }
}

// In all the passes ido counts floats, twice the number of complex values, and l1 is the product
// of the factors already handled. The passes read ccp and write chp, which must be different
// arrays.
template <int S, class T>
void Pass2(int ido, int l1, const T* ccp, T* chp, const float* wa1) {
    const In<T> cc{ccp, ido, 2};
    const Out<T> ch{chp, ido, l1};
    // With one complex value per leg, the twiddles are all 1 and the multiplication is left out.
    if (ido <= 2) {
        for (int k = 1; k <= l1; ++k) {
            ch(1, k, 1) = cc(1, 1, k) + cc(1, 2, k);
            ch(1, k, 2) = cc(1, 1, k) - cc(1, 2, k);
            ch(2, k, 1) = cc(2, 1, k) + cc(2, 2, k);
            ch(2, k, 2) = cc(2, 1, k) - cc(2, 2, k);
        }
        return;
    }
    for (int k = 1; k <= l1; ++k)
        for (int i = 2; i <= ido; i += 2) {
            ch(i - 1, k, 1) = cc(i - 1, 1, k) + cc(i - 1, 2, k);
            const T tr2 = cc(i - 1, 1, k) - cc(i - 1, 2, k);
            ch(i, k, 1) = cc(i, 1, k) + cc(i, 2, k);
            const T ti2 = cc(i, 1, k) - cc(i, 2, k);
            // The twiddle pair for column i sits at wa1[i - 2] and wa1[i - 1], so i = 2 uses the
            // first pair.
            Twiddle<S, T>(wa1[i - 2], wa1[i - 1], tr2, ti2, ch(i - 1, k, 2), ch(i, k, 2));
        }
}

template <int S, class T>
void Pass3(int ido, int l1, const T* ccp, T* chp, const float* wa1, const float* wa2) {
    // The cosine and sine of 120 degrees; the direction S gives the sine its sign.
    constexpr float taur = -0.5f;
    constexpr float taui = S * 0.866025403784439f;
    const In<T> cc{ccp, ido, 3};
    const Out<T> ch{chp, ido, l1};
    for (int k = 1; k <= l1; ++k)
        for (int i = 2; i <= ido; i += 2) {
            const T tr2 = cc(i - 1, 2, k) + cc(i - 1, 3, k);
            const T cr2 = cc(i - 1, 1, k) + taur * tr2;
            ch(i - 1, k, 1) = cc(i - 1, 1, k) + tr2;
            const T ti2 = cc(i, 2, k) + cc(i, 3, k);
            const T ci2 = cc(i, 1, k) + taur * ti2;
            ch(i, k, 1) = cc(i, 1, k) + ti2;
            const T cr3 = taui * (cc(i - 1, 2, k) - cc(i - 1, 3, k));
            const T ci3 = taui * (cc(i, 2, k) - cc(i, 3, k));
            // Legs 2 and 3 share a cosine part and differ in the sign of the sine part, which is
            // turned by 90 degrees: the imaginary term enters the real output and the reverse. For
            // real inputs 1, 2, 3 going forward, cr2 is 1 - 2.5 = -1.5 and cr3 is about 0.866, so
            // the outputs are 6, -1.5 + 0.866i and -1.5 - 0.866i.
            const T dr2 = cr2 - ci3, dr3 = cr2 + ci3, di2 = ci2 + cr3, di3 = ci2 - cr3;
            if (ido == 2) {
                ch(1, k, 2) = dr2;
                ch(2, k, 2) = di2;
                ch(1, k, 3) = dr3;
                ch(2, k, 3) = di3;
            } else {
                Twiddle<S, T>(wa1[i - 2], wa1[i - 1], dr2, di2, ch(i - 1, k, 2), ch(i, k, 2));
                Twiddle<S, T>(wa2[i - 2], wa2[i - 1], dr3, di3, ch(i - 1, k, 3), ch(i, k, 3));
            }
        }
}

template <int S, class T>
void Pass4(int ido, int l1, const T* ccp, T* chp, const float* wa1, const float* wa2, const float* wa3) {
    const In<T> cc{ccp, ido, 4};
    const Out<T> ch{chp, ido, l1};
    for (int k = 1; k <= l1; ++k)
        for (int i = 2; i <= ido; i += 2) {
            // Two layers of radix-2 butterflies: legs 1 and 3 are paired, then legs 2 and 4. No
            // multiplication is needed before the twiddles, as the inner factors are 1, -1, i and
            // -i.
            const T ti1 = cc(i, 1, k) - cc(i, 3, k);
            const T ti2 = cc(i, 1, k) + cc(i, 3, k);
            const T ti3 = cc(i, 2, k) + cc(i, 4, k);
            // The quarter turn: -i forward, +i backward.
            const T tr4 = S < 0 ? cc(i, 2, k) - cc(i, 4, k) : cc(i, 4, k) - cc(i, 2, k);
            const T tr1 = cc(i - 1, 1, k) - cc(i - 1, 3, k);
            const T tr2 = cc(i - 1, 1, k) + cc(i - 1, 3, k);
            const T ti4 = S < 0 ? cc(i - 1, 4, k) - cc(i - 1, 2, k) : cc(i - 1, 2, k) - cc(i - 1, 4, k);
            const T tr3 = cc(i - 1, 2, k) + cc(i - 1, 4, k);
            ch(i - 1, k, 1) = tr2 + tr3;
            const T cr3 = tr2 - tr3;
            ch(i, k, 1) = ti2 + ti3;
            const T ci3 = ti2 - ti3;
            // For real inputs 1, 2, 3, 4 going forward, tr1 is -2 and ti4 is 4 - 2 = 2, so leg 2
            // is -2 + 2i and leg 4 is -2 - 2i; leg 1 is the sum 10 and leg 3 is 4 - 6 = -2.
            const T cr2 = tr1 + tr4, cr4 = tr1 - tr4, ci2 = ti1 + ti4, ci4 = ti1 - ti4;
            if (ido == 2) {
                ch(1, k, 2) = cr2;
                ch(1, k, 4) = cr4;
                ch(2, k, 2) = ci2;
                ch(2, k, 4) = ci4;
                ch(1, k, 3) = cr3;
                ch(2, k, 3) = ci3;
            } else {
                Twiddle<S, T>(wa1[i - 2], wa1[i - 1], cr2, ci2, ch(i - 1, k, 2), ch(i, k, 2));
                Twiddle<S, T>(wa2[i - 2], wa2[i - 1], cr3, ci3, ch(i - 1, k, 3), ch(i, k, 3));
                Twiddle<S, T>(wa3[i - 2], wa3[i - 1], cr4, ci4, ch(i - 1, k, 4), ch(i, k, 4));
            }
        }
}

template <int S, class T>
void Pass5(int ido, int l1, const T* ccp, T* chp, const float* wa1, const float* wa2, const float* wa3,
           const float* wa4) {
    // The cosines and sines of 72 and 144 degrees, the sines signed by the direction.
    constexpr float tr11 = 0.309016994374947f;
    constexpr float ti11 = S * 0.951056516295154f;
    constexpr float tr12 = -0.809016994374947f;
    constexpr float ti12 = S * 0.587785252292473f;
    const In<T> cc{ccp, ido, 5};
    const Out<T> ch{chp, ido, l1};
    for (int k = 1; k <= l1; ++k)
        for (int i = 2; i <= ido; i += 2) {
            // Legs 2 and 5, and legs 3 and 4, carry conjugate roots. Their sums therefore need
            // only the cosines and their differences only the sines.
            const T ti5 = cc(i, 2, k) - cc(i, 5, k);
            const T ti2 = cc(i, 2, k) + cc(i, 5, k);
            const T ti4 = cc(i, 3, k) - cc(i, 4, k);
            const T ti3 = cc(i, 3, k) + cc(i, 4, k);
            const T tr5 = cc(i - 1, 2, k) - cc(i - 1, 5, k);
            const T tr2 = cc(i - 1, 2, k) + cc(i - 1, 5, k);
            const T tr4 = cc(i - 1, 3, k) - cc(i - 1, 4, k);
            const T tr3 = cc(i - 1, 3, k) + cc(i - 1, 4, k);
            ch(i - 1, k, 1) = cc(i - 1, 1, k) + tr2 + tr3;
            ch(i, k, 1) = cc(i, 1, k) + ti2 + ti3;
            const T cr2 = cc(i - 1, 1, k) + tr11 * tr2 + tr12 * tr3;
            const T ci2 = cc(i, 1, k) + tr11 * ti2 + tr12 * ti3;
            // The second harmonic doubles the angles: 72 becomes 144 and 144 becomes 288, whose
            // cosine equals that of 72. The two cosines change places.
            const T cr3 = cc(i - 1, 1, k) + tr12 * tr2 + tr11 * tr3;
            const T ci3 = cc(i, 1, k) + tr12 * ti2 + tr11 * ti3;
            const T cr5 = ti11 * tr5 + ti12 * tr4;
            const T ci5 = ti11 * ti5 + ti12 * ti4;
            // For the same reason the sines also change places, and the second takes a minus sign,
            // because sin 288 is -sin 72.
            const T cr4 = ti12 * tr5 - ti11 * tr4;
            const T ci4 = ti12 * ti5 - ti11 * ti4;
            const T dr3 = cr3 - ci4, dr4 = cr3 + ci4, di3 = ci3 + cr4, di4 = ci3 - cr4;
            const T dr5 = cr2 + ci5, dr2 = cr2 - ci5, di5 = ci2 - cr5, di2 = ci2 + cr5;
            if (ido == 2) {
                ch(1, k, 2) = dr2;
                ch(2, k, 2) = di2;
                ch(1, k, 3) = dr3;
                ch(2, k, 3) = di3;
                ch(1, k, 4) = dr4;
                ch(2, k, 4) = di4;
                ch(1, k, 5) = dr5;
                ch(2, k, 5) = di5;
            } else {
                Twiddle<S, T>(wa1[i - 2], wa1[i - 1], dr2, di2, ch(i - 1, k, 2), ch(i, k, 2));
                Twiddle<S, T>(wa2[i - 2], wa2[i - 1], dr3, di3, ch(i - 1, k, 3), ch(i, k, 3));
                Twiddle<S, T>(wa3[i - 2], wa3[i - 1], dr4, di4, ch(i - 1, k, 4), ch(i, k, 4));
                Twiddle<S, T>(wa4[i - 2], wa4[i - 1], dr5, di5, ch(i - 1, k, 5), ch(i, k, 5));
            }
        }
}

// The general odd radix ip. It works in both arrays (cc doubles as c1 and
// c2, ch as ch2) and returns 1 when the result lies in ch (ido == 2), 0 when
// it is back in cc.
template <int S, class T>
int PassGeneral(int ido, int ip, int l1, T* cc, T* ch, const float* wa) {
    const int idl1 = ido * l1;
    // Leg j is paired with leg ipp2 - j, and ipph is the last leg of the lower half. For ip = 7,
    // ipp2 is 9 and ipph is 4, so the pairs are 2-7, 3-6 and 4-5, with leg 1 on its own.
    const int ipp2 = ip + 2, ipph = (ip + 1) / 2, idp = ip * ido;
    const In<T> ccIn{cc, ido, ip};
    const Out<T> chOut{ch, ido, l1};
    // c1 and c2 view the same memory as ccIn. The input has to be moved into ch completely, by the
    // two loops that follow, before anything is written through them.
    const Out<T> c1{cc, ido, l1};
    auto c2 = [&](int ik, int j) -> T& { return cc[std::size_t(ik - 1) + std::size_t(idl1) * std::size_t(j - 1)]; };
    auto ch2 = [&](int ik, int j) -> T& { return ch[std::size_t(ik - 1) + std::size_t(idl1) * std::size_t(j - 1)]; };
    for (int j = 2; j <= ipph; ++j) {
        const int jc = ipp2 - j;
        for (int k = 1; k <= l1; ++k)
            for (int i = 1; i <= ido; ++i) {
                // The lower leg of a pair receives the sum and the upper leg the difference, for
                // the cosine and sine parts below.
                chOut(i, k, j) = ccIn(i, j, k) + ccIn(i, jc, k);
                chOut(i, k, jc) = ccIn(i, j, k) - ccIn(i, jc, k);
            }
    }
    for (int k = 1; k <= l1; ++k)
        for (int i = 1; i <= ido; ++i) chOut(i, k, 1) = ccIn(i, 1, k);
    // 1-based twiddle index: wa(x) = wa[x - 1].
    auto w = [&](int x) { return wa[x - 1]; };
    // After the first step idl is 2, so w(1) and w(2) are read: the first pair of a leg's table.
    // For radices above 5 ComplexFftInit stores there the root of unity for leg l - 1, which this
    // stage uses as its cosine and sine.
    int idl = 2 - ido, inc = 0;
    for (int l = 2; l <= ipph; ++l) {
        const int lc = ipp2 - l;
        idl += ido;
        for (int ik = 1; ik <= idl1; ++ik) {
            // The pair j = 2 is handled here to start both sums, and the loop from 3 adds the
            // others. ch2(ik, 1) must still be the plain input leg 1 at this time.
            c2(ik, l) = ch2(ik, 1) + w(idl - 1) * ch2(ik, 2);
            c2(ik, lc) = float(S) * w(idl) * ch2(ik, ip);
        }
        int idlj = idl;
        inc += ido;
        for (int j = 3; j <= ipph; ++j) {
            const int jc = ipp2 - j;
            // inc is (l - 1) * ido, so each j advances the root's exponent by l - 1, modulo ip.
            // For ip = 7 and l = 4 the exponents are 3, 6 and 9, which wraps to 2. One subtraction
            // is enough, since inc is smaller than idp.
            idlj += inc;
            if (idlj > idp) idlj -= idp;
            const float war = w(idlj - 1), wai = w(idlj);
            for (int ik = 1; ik <= idl1; ++ik) {
                c2(ik, l) = c2(ik, l) + war * ch2(ik, j);
                c2(ik, lc) = c2(ik, lc) + float(S) * wai * ch2(ik, jc);
            }
        }
    }
    // Adds the pair sums to leg 1, giving the zero-frequency output. It must follow the loop
    // above, which reads the unsummed leg 1.
    for (int j = 2; j <= ipph; ++j)
        for (int ik = 1; ik <= idl1; ++ik) ch2(ik, 1) = ch2(ik, 1) + ch2(ik, j);
    for (int j = 2; j <= ipph; ++j) {
        const int jc = ipp2 - j;
        for (int ik = 2; ik <= idl1; ik += 2) {
            // Joins the cosine part of leg j with the sine part of leg jc, the latter multiplied
            // by i. This gives both outputs of the pair at once.
            const T a = c2(ik - 1, j), b = c2(ik, jc), c = c2(ik, j), d = c2(ik - 1, jc);
            ch2(ik - 1, j) = a - b;
            ch2(ik - 1, jc) = a + b;
            ch2(ik, j) = c + d;
            ch2(ik, jc) = c - d;
        }
    }
    // With a single column no twiddles remain, and the caller switches arrays. Otherwise the
    // result is carried back to cc below.
    if (ido == 2) return 1;
    for (int ik = 1; ik <= idl1; ++ik) c2(ik, 1) = ch2(ik, 1);
    for (int j = 2; j <= ip; ++j)
        for (int k = 1; k <= l1; ++k) {
            // The first column is copied without a multiplication. It needs a twiddle of 1, but
            // its table entry holds a root of unity instead.
            c1(1, k, j) = chOut(1, k, j);
            c1(2, k, j) = chOut(2, k, j);
        }
    int idj = 2 - ido;
    for (int j = 2; j <= ip; ++j) {
        idj += ido;
        for (int k = 1; k <= l1; ++k) {
            int idij = idj;
            // Starts at the second column, and idij moves on by 2 before its first use, so the
            // root stored in the leg's first pair is skipped.
            for (int i = 4; i <= ido; i += 2) {
                idij += 2;
                Twiddle<S, T>(w(idij - 1), w(idij), chOut(i - 1, k, j), chOut(i, k, j), c1(i - 1, k, j), c1(i, k, j));
            }
        }
    }
    return 0;
}

// Runs the factors in stored order while the data moves between c and ch. It needs the factors and
// twiddles that ComplexFftInit stored for the same n.
template <int S, class T>
void Passes(int n, T* c, T* ch, const float* work) {
    if (n <= 1) return;
    const float* wa = work + 2 * std::size_t(n);
    const int nf = FactorAt(work, n, 1);
    // na tells where the current data lies: 0 for c, 1 for ch.
    int na = 0, l1 = 1;
    std::size_t iw = 0;
    for (int k1 = 1; k1 <= nf; ++k1) {
        const int ip = FactorAt(work, n, k1 + 1);
        // ido is the number of complex values per leg and idot the same in floats, which is what
        // the passes take.
        const int l2 = ip * l1, ido = n / l2, idot = ido + ido;
        T* from = na == 0 ? c : ch;
        T* to = na == 0 ? ch : c;
        const float* w1 = wa + iw;
        switch (ip) {
            case 4:
                Pass4<S, T>(idot, l1, from, to, w1, w1 + idot, w1 + 2 * idot);
                na = 1 - na;
                break;
            case 2:
                Pass2<S, T>(idot, l1, from, to, w1);
                na = 1 - na;
                break;
            case 3:
                Pass3<S, T>(idot, l1, from, to, w1, w1 + idot);
                na = 1 - na;
                break;
            case 5:
                Pass5<S, T>(idot, l1, from, to, w1, w1 + idot, w1 + 2 * idot, w1 + 3 * idot);
                na = 1 - na;
                break;
            default:
                // The general radix may leave its result where the input was, so na changes only
                // when it reports that the data moved.
                if (PassGeneral<S, T>(idot, ip, l1, from, to, w1)) na = 1 - na;
                break;
        }
        l1 = l2;
        // A pass owns ip - 1 twiddle legs of idot floats. For n = 8 with factors 2 and 4, the
        // first pass uses 8 floats and the second 6.
        iw += std::size_t(ip - 1) * std::size_t(idot);
    }
    // The caller expects the result in its own sequence, so it is copied back if the last pass
    // ended in ch.
    if (na != 0) std::copy(ch, ch + 2 * std::size_t(n), c);
}

}  // namespace

void ComplexFftInit(int n, float* work) noexcept {
    if (n <= 1) return;
    // Trial divisors 3, 4, 2, 5, then the odd numbers from 7; a 2 goes to
    // the front so that the radix-2 pass runs first.
    int factors[32] = {};
    int nf = 0, nl = n, j = 0, ntry = 0;
    static constexpr int kFirst[4] = {3, 4, 2, 5};
    while (nl != 1) {
        // After the four listed divisors ntry goes on from 5 to 7, 9, 11 and so on. Composite
        // values never divide, because their prime factors are already gone, so each general radix
        // is an odd prime.
        ntry = j < 4 ? kFirst[j] : ntry + 2;
        ++j;
        while (nl % ntry == 0) {
            factors[nf++] = ntry;
            nl /= ntry;
            // Once the 4s are taken out, at most one 2 is left. For n = 24 the divisions give 3,
            // 4, 2, and the shift makes that 2, 3, 4. ComplexFftFactors returns this same order.
            if (ntry == 2 && nf != 1) {
                for (int i = nf - 1; i > 0; --i) factors[i] = factors[i - 1];
                factors[0] = 2;
            }
        }
    }
    SetFactor(work, n, 0, n);
    SetFactor(work, n, 1, nf);
    for (int i = 0; i < nf && i < 13; ++i) SetFactor(work, n, i + 2, factors[i]);

    float* wa = work + 2 * std::size_t(n);
    const float argh = 6.2831855f / float(n);
    std::size_t i = 1;  // 1-based index of the imaginary element of the current pair
    int l1 = 1;
    for (int k1 = 0; k1 < nf; ++k1) {
        const int ip = factors[k1];
        int ld = 0;
        // idot is larger by 2 than in Passes, so the loop over ii, which starts at 4, runs ido
        // times. It writes one pair past the leg; the next leg begins on that pair and overwrites
        // it.
        const int l2 = l1 * ip, ido = n / l2, idot = ido + ido + 2;
        for (int jj = 1; jj <= ip - 1; ++jj) {
            const std::size_t i1 = i;
            wa[i - 1] = 1.0f;
            wa[i] = 0.0f;
            // ld is jj * l1, so the pair for column fi has the angle fi * jj * l1 * 2 pi / n.
            ld += l1;
            float fi = 0.0f;
            const float argld = float(ld) * argh;
            for (int ii = 4; ii <= idot; ii += 2) {
                i += 2;
                fi += 1.0f;
                const float arg = fi * argld;
                wa[i - 1] = std::cos(arg);
                wa[i] = std::sin(arg);
            }
            // The extra pair has fi = ido, which makes its angle jj * 2 pi / ip, the root
            // PassGeneral needs. It is moved to the leg's first slot before the next leg
            // overwrites it. For n = 7 and jj = 3 the slot gets the cosine and sine of 3 * 2 pi /
            // 7. The fixed radices have these constants in their code and keep the 1.
            if (ip > 5) {
                wa[i1 - 1] = wa[i - 1];
                wa[i1] = wa[i];
            }
        }
        l1 = l2;
    }
}

// Transforms n interleaved real and imaginary pairs in place. The first 2n floats of work serve as
// scratch, ahead of the tables, so two calls running at the same time need separate work arrays.
void ComplexFftForward(int n, float* sequence, float* work) noexcept { Passes<-1, float>(n, sequence, work, work); }

// Unscaled, so a forward and then a backward transform returns the input times n: with n = 4, a 1
// comes back as 4.
void ComplexFftBackward(int n, float* sequence, float* work) noexcept { Passes<1, float>(n, sequence, work, work); }

// The same passes with FloatLanes as the element type. Scratch is a separate argument of 2n
// elements that must not overlap the sequence, and work is only read, so several calls can share
// one table.
void ComplexFftForwardLanes(int n, FloatLanes* sequence, FloatLanes* scratch, const float* work) noexcept {
    Passes<-1, FloatLanes>(n, sequence, scratch, work);
}

void ComplexFftBackwardLanes(int n, FloatLanes* sequence, FloatLanes* scratch, const float* work) noexcept {
    Passes<1, FloatLanes>(n, sequence, scratch, work);
}

std::vector<int> ComplexFftFactors(int n, const float* work) {
    // For such n ComplexFftInit writes nothing, so the work array must not be read.
    if (n <= 1) return {};
    std::vector<int> out;
    const int nf = FactorAt(work, n, 1);
    for (int i = 0; i < nf && i < 13; ++i) out.push_back(FactorAt(work, n, i + 2));
    return out;
}

}  // namespace lumivex::deconv
