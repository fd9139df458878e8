/*
 * Runs nm on the built module to list the dynamic symbols it defines, and fails unless the list is
 * the single global text symbol DISCON.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>

// The module must export exactly one symbol, DISCON, with C linkage (undecorated).
TEST(ModuleExports, OnlyDisconIsExported)
{
    const std::string command = std::string(DISCON_NM) + " -D --defined-only --format=posix " DISCON_MODULE_PATH;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 512> line{};
    std::ostringstream names;
    int count = 0;
    while (std::fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr) {
        std::istringstream fields(line.data());
        std::string name;
        std::string type;
        // The posix format puts name and type first; the value and size that follow depend on the
        // build and are dropped.
        fields >> name >> type;
        names << name << ' ' << type << '\n';
        ++count;
    }
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(names.str(), "DISCON T\n");
    EXPECT_EQ(count, 1);
}
