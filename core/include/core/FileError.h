#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

// The one error that leaves the product's file operations (saving notes, reading pages from
// disk). It carries the path it concerns and the system's own explanation, and its what() is a
// complete sentence the store can put after "Could not save brief: " in a toast.
class FileError : public std::runtime_error {
public:
    // `action` says what failed ("Cannot create the folder"), `reason` is the system's message
    // ("Not a directory").
    FileError(std::string action, std::filesystem::path path, std::string reason)
        : std::runtime_error(action + " " + path.string() + ": " + reason), m_path(std::move(path)),
          m_reason(std::move(reason)) {}

    const std::filesystem::path& path() const { return m_path; }
    const std::string& reason() const { return m_reason; }

private:
    std::filesystem::path m_path;
    std::string m_reason;
};
