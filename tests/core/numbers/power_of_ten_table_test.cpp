// The stored powers of ten against exact big-integer arithmetic, and the order in which an
// exponent's octal digits are applied.
#include "core/numbers/power_of_ten_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <compare>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vrlx {
namespace {

// Just enough of an unbounded unsigned integer to bracket a power of ten exactly.
class BigInteger {
public:
    explicit BigInteger(std::uint64_t value)
    {
        m_limbs = {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
        trim();
    }

    static BigInteger power_of_ten(int power)
    {
        BigInteger result(1);
        for (int i = 0; i < power; ++i)
            result = result * BigInteger(10);
        return result;
    }

    friend BigInteger operator*(const BigInteger& left, const BigInteger& right)
    {
        BigInteger product(0);
        product.m_limbs.assign(left.m_limbs.size() + right.m_limbs.size(), 0);
        for (std::size_t i = 0; i < left.m_limbs.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < right.m_limbs.size(); ++j) {
                const std::uint64_t sum =
                    product.m_limbs[i + j] + static_cast<std::uint64_t>(left.m_limbs[i]) * right.m_limbs[j] + carry;
                product.m_limbs[i + j] = static_cast<std::uint32_t>(sum);
                carry = sum >> 32;
            }
            product.m_limbs[i + right.m_limbs.size()] = static_cast<std::uint32_t>(carry);
        }
        product.trim();
        return product;
    }

    BigInteger shifted_left(int bits) const
    {
        BigInteger result(*this);
        for (; bits >= 32; bits -= 32)
            result = result * BigInteger(std::uint64_t{1} << 32);
        return result * BigInteger(std::uint64_t{1} << bits);
    }

    int bit_length() const
    {
        if (m_limbs.empty())
            return 0;
        return static_cast<int>(32 * (m_limbs.size() - 1)) + (32 - std::countl_zero(m_limbs.back()));
    }

    friend std::strong_ordering operator<=>(const BigInteger& left, const BigInteger& right)
    {
        if (left.m_limbs.size() != right.m_limbs.size())
            return left.m_limbs.size() <=> right.m_limbs.size();
        return std::lexicographical_compare_three_way(left.m_limbs.rbegin(), left.m_limbs.rend(),
                                                      right.m_limbs.rbegin(), right.m_limbs.rend());
    }
    friend bool operator==(const BigInteger& left, const BigInteger& right) = default;

    friend BigInteger operator+(const BigInteger& left, const BigInteger& right)
    {
        BigInteger sum(0);
        sum.m_limbs.assign(std::max(left.m_limbs.size(), right.m_limbs.size()) + 1, 0);
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i + 1 < sum.m_limbs.size(); ++i) {
            carry += i < left.m_limbs.size() ? left.m_limbs[i] : 0u;
            carry += i < right.m_limbs.size() ? right.m_limbs[i] : 0u;
            sum.m_limbs[i] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        sum.m_limbs.back() = static_cast<std::uint32_t>(carry);
        sum.trim();
        return sum;
    }

private:
    void trim()
    {
        while (!m_limbs.empty() && m_limbs.back() == 0)
            m_limbs.pop_back();
    }

    std::vector<std::uint32_t> m_limbs; // least significant first
};

// |a - b| <= u, with equality only where a tie may go to an even significand.
bool within_half_unit(const BigInteger& a, const BigInteger& b, const BigInteger& u, std::uint64_t significand)
{
    const bool even = significand % 2 == 0;
    const auto lower = a <=> b + u;
    const auto upper = b <=> a + u;
    return (lower < 0 || (lower == 0 && even)) && (upper < 0 || (upper == 0 && even));
}

// s * 2^(e - 63) is the value nearest to 10^p with a 64-bit significand, ties to even: e is
// the exponent of the power's leading bit and the distance is at most half a unit of s.
void expect_nearest(int power, const Extended& entry)
{
    const std::uint64_t significand = entry.significand();
    const int exponent = entry.exponent();
    const BigInteger ten = BigInteger::power_of_ten(std::abs(power));
    ASSERT_GE(significand, std::uint64_t{1} << 63);
    if (power > 0) {
        // 2^e <= 10^p < 2^(e+1); with k = e - 63, |10^p - s * 2^k| <= 2^(k-1), scaled by 2^(1 - min(k, 0)).
        EXPECT_EQ(exponent, ten.bit_length() - 1);
        const int k = exponent - 63;
        const int up = std::max(k, 0);
        const int down = std::max(-k, 0);
        EXPECT_TRUE(within_half_unit(BigInteger(significand).shifted_left(up + 1), ten.shifted_left(down + 1),
                                     BigInteger(1).shifted_left(up), significand));
    } else {
        // 10^p is no power of two, so 2^e < 10^-p < 2^(e+1) with e = -bit_length(10^-p); with
        // m = 63 - e, |1/10^-p - s / 2^m| <= 1 / 2^(m+1), scaled by 2^(m+1) * 10^-p.
        EXPECT_EQ(exponent, -ten.bit_length());
        const int m = 63 - exponent;
        EXPECT_TRUE(within_half_unit(BigInteger(significand) * ten.shifted_left(1), BigInteger(1).shifted_left(m + 1),
                                     ten, significand));
    }
}

TEST(PowerOfTenTable, EveryEntryIsThePowerRoundedToNearestEven)
{
    const auto entries = power_of_ten_entries();
    ASSERT_EQ(entries.size(), 38u);
    std::vector<int> expected_powers;
    for (const int sign : {1, -1}) {
        for (const auto& [unit, count] : {std::pair{1, 7}, std::pair{8, 7}, std::pair{64, 5}}) {
            for (int digit = 1; digit <= count; ++digit)
                expected_powers.push_back(sign * unit * digit);
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].power);
        EXPECT_EQ(entries[i].power, expected_powers[i]);
        EXPECT_EQ(entries[i].value.sign(), Sign::positive);
        expect_nearest(entries[i].power, entries[i].value);
    }
}

TEST(PowerOfTenTable, PowersUpToTenToTheTwentyFourthAreExact)
{
    for (const auto& entry : power_of_ten_entries()) {
        if (entry.power < 1 || entry.power > 24)
            continue;
        SCOPED_TRACE(entry.power);
        const int shift = entry.value.exponent() - 63;
        EXPECT_EQ(BigInteger(entry.value.significand()).shifted_left(std::max(shift, 0)),
                  BigInteger::power_of_ten(entry.power).shifted_left(std::max(-shift, 0)));
    }
}

Extended entry_for(int power)
{
    for (const auto& entry : power_of_ten_entries()) {
        if (entry.power == power)
            return entry.value;
    }
    ADD_FAILURE() << "no entry for " << power;
    return {};
}

TEST(PowerOfTenTable, AppliesTheOctalDigitsLowestFirstRoundingEachProduct)
{
    // 1/3 has a significand of alternating bits, so every product rounds.
    const Extended third(Sign::positive, -2, 0xAAAAAAAAAAAAAAAB);
    struct Case {
        int exponent;
        std::vector<int> powers;
    };
    const Case cases[] = {
        {0, {}},
        {5, {5}},
        {8, {8}},
        {9, {1, 8}},
        {314, {2, 56, 256}},
        {-1, {-1}},
        {-346, {-2, -24, -320}},
        {-64, {-64}},
        {383, {7, 56, 320}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exponent);
        Extended expected = third;
        for (const int power : c.powers)
            expected = expected * entry_for(power);
        const Extended applied = apply_power_of_ten(third, c.exponent);
        EXPECT_EQ(applied.exponent(), expected.exponent());
        EXPECT_EQ(applied.significand(), expected.significand());
    }
}

} // namespace
} // namespace vrlx
