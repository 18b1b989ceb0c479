#pragma once

// What the seed writers share: one seed file written into the corpus folder.
#include <fstream>
#include <string>

inline bool WriteSeed(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}
