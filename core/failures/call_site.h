// Where a failing service was called from. Services take it as a defaulted parameter, so it
// names the caller's line; built on the builtins both supported compilers have, where the
// standard's source location needs a newer clang.
#pragma once

#include <cstdint>

namespace vrlx {

class CallSite {
public:
    static constexpr CallSite current(const char* file_name = __builtin_FILE(),
                                      std::uint_least32_t line = __builtin_LINE()) noexcept
    {
        return CallSite(file_name, line);
    }

    constexpr const char* file_name() const noexcept { return m_file_name; }
    constexpr std::uint_least32_t line() const noexcept { return m_line; }

private:
    constexpr CallSite(const char* file_name, std::uint_least32_t line) noexcept : m_file_name(file_name), m_line(line)
    {
    }

    const char* m_file_name;
    std::uint_least32_t m_line;
};

} // namespace vrlx
