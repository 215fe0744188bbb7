#pragma once

// The audio files of a folder tree as the yardsticks of the folder-loading benchmark see them:
// regular files ending in .mp3, .ogg, .flac or .wav (any case), found by a plain recursive walk.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace FileListBench {

inline bool isAudioFile(const std::filesystem::path &path)
{
    std::string extension = path.extension().string();
    std::transform(
        extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".mp3" || extension == ".ogg" || extension == ".flac" || extension == ".wav";
}

inline std::vector<std::string> audioFiles(const std::string &root)
{
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && isAudioFile(entry.path()))
            files.push_back(entry.path().string());
    return files;
}

} // namespace FileListBench
