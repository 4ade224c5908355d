// Fuzz target for the firmware generation check: any bytes as one read of
// the reply to 'H' (at most 100, as the tools read it). Checks memory safety
// (ASan, UBSan: no overflow in the version arithmetic) and that the result
// equals the rule worked out here in exact arithmetic: an SOH 'E' text CR
// whose text splits at '.' into exactly three numbers (%d's reading, of at
// most five non-empty pieces) with major x 10000 + minor x 100 + patch above
// 10099.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/common/version.h"

namespace {

#define REQUIRE(c) ((c) ? (void)0 : abort())

const size_t READ_LIMIT = 100;

// A signed integer of any size: its sign and decimal digits, no leading zero
// (zero is "" and positive).
struct Big {
    bool negative = false;
    std::string digits;
};

bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

bool read(const std::string& piece, Big& n)
{
    size_t i = 0;
    while (i < piece.size() && space(piece[i]))
        ++i;
    bool negative = i < piece.size() && piece[i] == '-';
    if (i < piece.size() && (piece[i] == '-' || piece[i] == '+'))
        ++i;
    size_t first = i;
    while (i < piece.size() && digit(piece[i]))
        ++i;
    if (i == first)
        return false;
    std::string d = piece.substr(first, i - first);
    d.erase(0, d.find_first_not_of('0'));
    n.digits = d;
    n.negative = negative && !d.empty();
    return true;
}

int compareMagnitude(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

std::string addMagnitudes(const std::string& a, const std::string& b)
{
    std::string r;
    int carry = 0;
    for (size_t i = 0; i < a.size() || i < b.size() || carry; ++i) {
        int s = carry + (i < a.size() ? a[a.size() - 1 - i] - '0' : 0) + (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        r.insert(r.begin(), char('0' + s % 10));
        carry = s / 10;
    }
    return r;
}

// a - b for a >= b.
std::string subtractMagnitudes(const std::string& a, const std::string& b)
{
    std::string r;
    int borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int s = (a[a.size() - 1 - i] - '0') - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        borrow = s < 0;
        r.insert(r.begin(), char('0' + (s + 10) % 10));
    }
    r.erase(0, r.find_first_not_of('0'));
    return r;
}

Big add(const Big& a, const Big& b)
{
    Big r;
    if (a.negative == b.negative) {
        r.digits = addMagnitudes(a.digits, b.digits);
        r.negative = a.negative;
    } else if (compareMagnitude(a.digits, b.digits) >= 0) {
        r.digits = subtractMagnitudes(a.digits, b.digits);
        r.negative = a.negative;
    } else {
        r.digits = subtractMagnitudes(b.digits, a.digits);
        r.negative = b.negative;
    }
    r.negative = r.negative && !r.digits.empty();
    return r;
}

Big times10(Big n, int zeros)
{
    if (!n.digits.empty())
        n.digits.append(size_t(zeros), '0');
    return n;
}

bool newGeneration(const std::string& text)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text.substr(0, text.find('\0')) + ".") {
        if (c != '.') {
            piece += c;
            continue;
        }
        if (!piece.empty() && pieces.size() < 5)
            pieces.push_back(piece);
        piece.clear();
    }
    std::vector<Big> numbers;
    for (const std::string& p : pieces) {
        Big n;
        if (read(p, n))
            numbers.push_back(n);
    }
    if (numbers.size() != 3)
        return false;
    Big sum = add(add(times10(numbers[0], 4), times10(numbers[1], 2)), numbers[2]);
    return !sum.negative && compareMagnitude(sum.digits, "10099") > 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t n = size < READ_LIMIT ? size : READ_LIMIT;
    std::string bytes(reinterpret_cast<const char*>(data), n);
    bool expected = false;
    for (size_t i = 0; i + 1 < n && !expected; ++i) {
        if (bytes[i] != '\x01' || bytes[i + 1] != 'E')
            continue;
        size_t cr = bytes.find('\r', i + 2);
        expected = cr != std::string::npos && newGeneration(bytes.substr(i + 2, cr - i - 2));
    }
    REQUIRE(replyShowsNewGeneration(data, int16_t(n)) == (expected ? 1 : 0));
    return 0;
}
