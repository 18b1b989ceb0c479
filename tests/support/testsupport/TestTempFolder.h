#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A fresh empty folder for one test, removed with everything in it when the test ends.
class TestTempFolder {
public:
    TestTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillfen-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot create a temporary folder from " << pattern;
        else
            mPath = pattern;
    }
    ~TestTempFolder() {
        std::error_code ignored;
        if (!mPath.empty())
            std::filesystem::remove_all(mPath, ignored);
    }
    TestTempFolder(const TestTempFolder&) = delete;
    TestTempFolder& operator=(const TestTempFolder&) = delete;

    const std::string& Path() const { return mPath; }
    // The full path of a name inside the folder.
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

    // Writes a file in the folder with exactly these bytes.
    void WriteFile(const std::string& name, const std::string& bytes) const {
        std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << "cannot write " << name;
    }
    // The bytes of a file in the folder; empty when it cannot be read.
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(*this / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(*this / name); }

private:
    std::string mPath;
};
