#include "engine/storage/Decimal.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace engine {

namespace {

constexpr int kMaxScale = 28;
constexpr int kLimbs = 8; // 256 bits: room for a 96-bit value times 10^48, or two magnitudes multiplied

// Unsigned working integer, least significant limb first.
struct Wide {
    uint32_t w[kLimbs] = {};

    bool isZero() const {
        for (uint32_t v : w)
            if (v) return false;
        return true;
    }
    bool fits96() const {
        for (int i = 3; i < kLimbs; ++i)
            if (w[i]) return false;
        return true;
    }
    // Multiplies in place; false when the result no longer fits.
    bool mulSmall(uint32_t m) {
        uint64_t carry = 0;
        for (uint32_t& v : w) {
            uint64_t t = static_cast<uint64_t>(v) * m + carry;
            v = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        return carry == 0;
    }
    bool addSmall(uint32_t a) {
        uint64_t carry = a;
        for (uint32_t& v : w) {
            if (!carry) break;
            uint64_t t = static_cast<uint64_t>(v) + carry;
            v = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        return carry == 0;
    }
    // Divides in place and returns the remainder.
    uint32_t divSmall(uint32_t d) {
        uint64_t rem = 0;
        for (int i = kLimbs - 1; i >= 0; --i) {
            uint64_t t = (rem << 32) | w[i];
            w[i] = static_cast<uint32_t>(t / d);
            rem = t % d;
        }
        return static_cast<uint32_t>(rem);
    }
    bool mulPow10(int n) {
        static constexpr uint32_t pow[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
        while (n > 0) {
            int step = std::min(n, 9);
            if (!mulSmall(pow[step])) return false;
            n -= step;
        }
        return true;
    }
    bool add(const Wide& o) {
        uint64_t carry = 0;
        for (int i = 0; i < kLimbs; ++i) {
            uint64_t t = static_cast<uint64_t>(w[i]) + o.w[i] + carry;
            w[i] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        return carry == 0;
    }
    // Requires *this >= o.
    void sub(const Wide& o) {
        int64_t borrow = 0;
        for (int i = 0; i < kLimbs; ++i) {
            int64_t t = static_cast<int64_t>(w[i]) - o.w[i] - borrow;
            borrow = t < 0 ? 1 : 0;
            w[i] = static_cast<uint32_t>(t + (borrow << 32));
        }
    }
    int bitLength() const {
        for (int i = kLimbs - 1; i >= 0; --i)
            if (w[i]) return i * 32 + (32 - __builtin_clz(w[i]));
        return 0;
    }
    bool bit(int i) const { return (w[i / 32] >> (i % 32)) & 1; }
    void shiftLeft1() {
        for (int i = kLimbs - 1; i > 0; --i) w[i] = (w[i] << 1) | (w[i - 1] >> 31);
        w[0] <<= 1;
    }
};

int cmp(const Wide& a, const Wide& b) {
    for (int i = kLimbs - 1; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

Wide mul(const Wide& a, const Wide& b) {
    Wide r;
    for (int i = 0; i < kLimbs; ++i) {
        uint64_t carry = 0;
        for (int j = 0; i + j < kLimbs; ++j) {
            uint64_t t = static_cast<uint64_t>(a.w[i]) * b.w[j] + r.w[i + j] + carry;
            r.w[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
    }
    return r;
}

// Long division, one bit at a time: only used by operator/, where speed does not matter.
Wide divMod(const Wide& num, const Wide& den, Wide& rem) {
    Wide q;
    rem = Wide{};
    for (int i = num.bitLength() - 1; i >= 0; --i) {
        rem.shiftLeft1();
        if (num.bit(i)) rem.w[0] |= 1;
        if (cmp(rem, den) >= 0) {
            rem.sub(den);
            q.w[i / 32] |= 1u << (i % 32);
        }
    }
    return q;
}

// What lies below the last kept digit, in units of that digit.
enum Tail { TailZero, TailBelowHalf, TailHalf, TailAboveHalf };

// Drops one digit, folding it into the tail.
void dropDigit(Wide& mag, Tail& tail) {
    uint32_t d = mag.divSmall(10);
    bool rest = tail != TailZero;
    if (d > 5 || (d == 5 && rest)) tail = TailAboveHalf;
    else if (d == 5) tail = TailHalf;
    else tail = (d > 0 || rest) ? TailBelowHalf : TailZero;
}

bool roundsUp(const Wide& mag, Tail tail, Decimal::Rounding mode) {
    if (mode == Decimal::Rounding::HalfAwayFromZero) return tail >= TailHalf;
    return tail == TailAboveHalf || (tail == TailHalf && (mag.w[0] & 1));
}

} // namespace

// Builds and takes apart Decimals from the working integer.
struct DecimalAccess {
    static Wide magnitude(const Decimal& d) {
        Wide r;
        r.w[0] = d.lo_;
        r.w[1] = d.mid_;
        r.w[2] = d.hi_;
        return r;
    }

    static Decimal make(const Wide& mag, int scale, bool negative) {
        Decimal d;
        d.lo_ = mag.w[0];
        d.mid_ = mag.w[1];
        d.hi_ = mag.w[2];
        d.scale_ = static_cast<uint8_t>(scale);
        d.negative_ = negative && !d.isZero();
        return d;
    }

    // Fits a value of any size into 96 bits and 28 places, rounding half to even; nothing on overflow.
    static std::optional<Decimal> normalize(Wide mag, int scale, bool negative, Tail tail = TailZero) {
        while (true) {
            while (scale > kMaxScale || !mag.fits96()) {
                if (scale == 0) return std::nullopt;
                dropDigit(mag, tail);
                --scale;
            }
            if (roundsUp(mag, tail, Decimal::Rounding::HalfEven)) {
                mag.addSmall(1);
                tail = TailZero;
            }
            if (mag.fits96()) return make(mag, scale, negative);
        }
    }

    static Decimal saturate(bool negative, std::string_view op) {
        Log::error("Decimal overflow in " + std::string(op));
        return negative ? Decimal::minValue() : Decimal::maxValue();
    }

    static Decimal addSigned(const Decimal& a, const Decimal& b, bool negateB) {
        Wide ma = magnitude(a), mb = magnitude(b);
        int scale = std::max<int>(a.scale_, b.scale_);
        ma.mulPow10(scale - a.scale_);
        mb.mulPow10(scale - b.scale_);
        bool na = a.isNegative(), nb = b.isNegative() != negateB && !b.isZero();
        Wide sum;
        bool negative;
        if (na == nb) {
            sum = ma;
            sum.add(mb);
            negative = na;
        } else if (cmp(ma, mb) >= 0) {
            sum = ma;
            sum.sub(mb);
            negative = na;
        } else {
            sum = mb;
            sum.sub(ma);
            negative = nb;
        }
        auto r = normalize(sum, scale, negative);
        return r ? *r : saturate(negative, "addition");
    }
};

using DA = DecimalAccess;

Decimal Decimal::maxValue() {
    Decimal d;
    d.lo_ = d.mid_ = d.hi_ = 0xFFFFFFFFu;
    return d;
}

Decimal Decimal::minValue() { return -maxValue(); }

Decimal Decimal::fromInt(int64_t v) {
    uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    Wide w;
    w.w[0] = static_cast<uint32_t>(m);
    w.w[1] = static_cast<uint32_t>(m >> 32);
    return DA::make(w, 0, v < 0);
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    // Keep the first significant digits exactly; the rest only decide the rounding.
    constexpr int kKeep = 60;
    Wide mag;
    int kept = 0, dropped = 0, fracDigits = 0, digitsSeen = 0;
    int firstDropped = -1;
    bool restNonZero = false;
    bool inFraction = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !inFraction) {
            inFraction = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        ++digitsSeen;
        int d = c - '0';
        if (inFraction) ++fracDigits;
        if (kept == 0 && d == 0) continue;
        if (kept < kKeep) {
            mag.mulSmall(10);
            mag.addSmall(static_cast<uint32_t>(d));
            ++kept;
        } else {
            if (firstDropped < 0) firstDropped = d;
            else if (d) restNonZero = true;
            ++dropped;
        }
    }
    if (digitsSeen == 0) return std::nullopt;

    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
        std::size_t start = i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000L);
        if (i == start) return std::nullopt;
        if (expNegative) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;

    long e = exponent - fracDigits + dropped;
    if (kept == 0) return DA::make(Wide{}, static_cast<int>(std::clamp(-e, 0L, static_cast<long>(kMaxScale))), false);

    Tail tail = TailZero;
    if (firstDropped > 5 || (firstDropped == 5 && restNonZero)) tail = TailAboveHalf;
    else if (firstDropped == 5) tail = TailHalf;
    else if (firstDropped > 0 || restNonZero) tail = TailBelowHalf;

    if (e >= 0) {
        if (e > 40 || !mag.mulPow10(static_cast<int>(e))) return std::nullopt;
        return DA::normalize(mag, 0, negative, tail);
    }
    // Far below the smallest step: rounds to zero.
    if (-e > kMaxScale + kKeep + 2) return DA::make(Wide{}, kMaxScale, false);
    return DA::normalize(mag, static_cast<int>(-e), negative, tail);
}

namespace {

template <class F> Decimal fromShortest(F v, std::string_view kind) {
    if (!std::isfinite(v)) {
        Log::warning("Decimal from a non-finite " + std::string(kind) + " is 0");
        return Decimal{};
    }
    char buffer[40];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
    auto d = Decimal::parse(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    if (d) return *d;
    Log::error("Decimal overflow from a " + std::string(kind));
    return v < 0 ? Decimal::minValue() : Decimal::maxValue();
}

} // namespace

Decimal Decimal::fromFloat(float v) { return fromShortest(v, "float"); }
Decimal Decimal::fromDouble(double v) { return fromShortest(v, "double"); }

Decimal Decimal::operator-() const {
    Decimal d = *this;
    d.negative_ = !negative_ && !isZero();
    return d;
}

Decimal Decimal::operator+(const Decimal& o) const { return DA::addSigned(*this, o, false); }
Decimal Decimal::operator-(const Decimal& o) const { return DA::addSigned(*this, o, true); }

Decimal Decimal::operator*(const Decimal& o) const {
    bool negative = isNegative() != o.isNegative();
    auto r = DA::normalize(mul(DA::magnitude(*this), DA::magnitude(o)), scale_ + o.scale_, negative);
    return r ? *r : DA::saturate(negative, "multiplication");
}

Decimal Decimal::operator/(const Decimal& o) const {
    if (o.isZero()) {
        Log::error("Decimal division by zero");
        return Decimal{};
    }
    bool negative = isNegative() != o.isNegative();
    Wide den = DA::magnitude(o);
    Wide num = DA::magnitude(*this);
    int scale = scale_ - o.scale_;
    if (scale < 0) {
        num.mulPow10(-scale);
        scale = 0;
    }
    Wide rem;
    Wide q = divMod(num, den, rem);
    // Add digits while the remainder is not zero and the quotient still has room.
    while (!rem.isZero() && scale < kMaxScale) {
        Wide q10 = q;
        q10.mulSmall(10);
        Wide r10 = rem;
        r10.mulSmall(10);
        Wide digitRem;
        Wide digit = divMod(r10, den, digitRem);
        q10.add(digit);
        if (!q10.fits96()) break;
        q = q10;
        rem = digitRem;
        ++scale;
    }
    Tail tail = TailZero;
    if (!rem.isZero()) {
        Wide twice = rem;
        twice.shiftLeft1();
        int c = cmp(twice, den);
        tail = c < 0 ? TailBelowHalf : (c == 0 ? TailHalf : TailAboveHalf);
    }
    auto r = DA::normalize(q, scale, negative, tail);
    return r ? *r : DA::saturate(negative, "division");
}

Decimal Decimal::round(int decimals, Rounding mode) const {
    decimals = std::clamp(decimals, 0, kMaxScale);
    if (scale_ <= decimals) return *this;
    Wide mag = DA::magnitude(*this);
    Tail tail = TailZero;
    for (int s = scale_; s > decimals; --s) dropDigit(mag, tail);
    if (roundsUp(mag, tail, mode)) mag.addSmall(1); // cannot overflow: at least one digit was dropped
    return DA::make(mag, decimals, negative_);
}

int Decimal::compare(const Decimal& a, const Decimal& b) {
    bool na = a.isNegative(), nb = b.isNegative();
    if (na != nb) return na ? -1 : 1;
    Wide ma = DA::magnitude(a), mb = DA::magnitude(b);
    int scale = std::max<int>(a.scale_, b.scale_);
    ma.mulPow10(scale - a.scale_);
    mb.mulPow10(scale - b.scale_);
    int c = cmp(ma, mb);
    return na ? -c : c;
}

std::string Decimal::toString() const {
    Wide mag = DA::magnitude(*this);
    std::string digits;
    while (!mag.isZero()) {
        uint32_t chunk = mag.divSmall(1000000000u);
        for (int k = 0; k < 9; ++k) {
            digits += static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (digits.empty()) digits = "0";
    while (static_cast<int>(digits.size()) <= scale_) digits += '0';
    std::reverse(digits.begin(), digits.end());
    if (scale_ > 0) digits.insert(digits.size() - scale_, 1, '.');
    if (isNegative()) digits.insert(0, 1, '-');
    return digits;
}

std::string Decimal::toFixed(int decimals) const {
    decimals = std::clamp(decimals, 0, kMaxScale);
    Decimal r = round(decimals, Rounding::HalfAwayFromZero);
    std::string s = r.toString();
    int have = r.scale_;
    if (have == 0 && decimals > 0) s += '.';
    s.append(static_cast<std::size_t>(decimals - have), '0');
    return s;
}

double Decimal::toDouble() const {
    std::string s = toString();
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

float Decimal::toFloat() const { return static_cast<float>(toDouble()); }

int64_t Decimal::toInt64() const {
    Wide mag = DA::magnitude(*this);
    for (int s = 0; s < scale_; ++s) mag.divSmall(10);
    uint64_t m = (static_cast<uint64_t>(mag.w[1]) << 32) | mag.w[0];
    bool big = mag.w[2] != 0;
    if (isNegative()) {
        if (big || m > static_cast<uint64_t>(INT64_MAX) + 1) return INT64_MIN;
        return static_cast<int64_t>(0 - m);
    }
    if (big || m > static_cast<uint64_t>(INT64_MAX)) return INT64_MAX;
    return static_cast<int64_t>(m);
}

} // namespace engine
