// The byte sources of every binary loader: a file on disk or a block in memory behind one
// interface, so that one loader reads both. Loaders test IsOpen, then read each field with Read
// and treat any count other than the one asked for as a failed load. No reader seeks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace Tavrik {

class IReader {
public:
    virtual ~IReader() = default;
    virtual bool Open(const std::string& path) = 0;
    virtual void Close() = 0;
    // Copies up to `length` bytes into `buffer`; returns the count delivered (0 at the end).
    virtual std::int32_t Read(void* buffer, std::int32_t length) = 0;
    virtual bool IsOpen() const = 0;
};

// A file opened through the C library. Owns its stream and closes it in Close and in the
// destructor. The binary writers write through it as well, and callers may use the stream
// directly (seek, read, write) while it is open.
class FileReader : public IReader {
public:
    FileReader() noexcept = default;
    ~FileReader() override;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // OpenWithMode(path, "rb").
    bool Open(const std::string& path) override;
    // Closes any open stream, then opens the UTF-8 path with a C library mode ("rb", "wb",
    // "ab+"); true when a stream was obtained.
    bool OpenWithMode(const std::string& path, const char* mode);
    void Close() override;
    std::int32_t Read(void* buffer, std::int32_t length) override;
    bool IsOpen() const override { return stream_ != nullptr; }

    // Writes `length` bytes; returns the count written, 0 when no stream is open.
    std::int32_t Write(const void* buffer, std::int32_t length);

    // The open stream, or null.
    std::FILE* Stream() const noexcept { return stream_; }

private:
    std::FILE* stream_ = nullptr;
};

// A reader over a memory block that it does not own (an embedded resource, a buffer read whole);
// it lives only while its block does. Opened by construction; Open always fails.
class MemReader : public IReader {
public:
    MemReader(const void* data, std::int32_t size) noexcept;
    // A block larger than an int32 can count gives a reader that is not open.
    explicit MemReader(std::span<const std::uint8_t> block) noexcept;

    bool Open(const std::string& path) override;
    void Close() override {}
    std::int32_t Read(void* buffer, std::int32_t length) override;
    bool IsOpen() const override { return data_ != nullptr && size_ > 0; }

    std::int32_t Position() const noexcept { return position_; }

private:
    const std::uint8_t* data_;
    std::int32_t size_;
    std::int32_t position_ = 0;
};

}  // namespace Tavrik
