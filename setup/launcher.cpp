// The first stage of Kestava. It needs nothing but the C library, liblzma and libacl, which every
// Debian system has, so the setup program also starts where Qt is not installed: it unpacks the
// setup window and the libraries that window needs from the setup part carried in this file into
// a private temporary folder, runs the window on this file and removes the folder when it ends.
//
// Layout of the file: this program, a 64-byte header "KESTAVA-SETUP <size>", the setup part
// (tar.xz) of that size, then the installation payload and its trailer (read by the window).

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr size_t SetupHeaderSize = 64;

int Fail(const char *what)
{
    std::fprintf(stderr, "Kestava: %s\n", what);
    return 1;
}

// The end of this program's own ELF image: where the carried data begins.
bool ElfEnd(int fd, off_t *end)
{
    Elf64_Ehdr header;
    if (pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return false;
    *end = static_cast<off_t>(header.e_shoff + header.e_shnum * header.e_shentsize);
    return true;
}

struct Range {
    int fd;
    off_t position;
    off_t remaining;
    char buffer[1 << 16];
};

la_ssize_t ReadRange(archive *, void *data, const void **block)
{
    auto *range = static_cast<Range *>(data);
    const size_t wanted = range->remaining < static_cast<off_t>(sizeof range->buffer)
                              ? static_cast<size_t>(range->remaining)
                              : sizeof range->buffer;
    const ssize_t got = wanted ? pread(range->fd, range->buffer, wanted, range->position) : 0;
    if (got < 0)
        return ARCHIVE_FATAL;
    range->position += got;
    range->remaining -= got;
    *block = range->buffer;
    return got;
}

bool Extract(Range *range, const std::string &folder)
{
    archive *in = archive_read_new();
    archive *out = archive_write_disk_new();
    archive_read_support_filter_xz(in);
    archive_read_support_format_tar(in);
    archive_read_set_options(in, "tar:read_concatenated_archives");
    archive_write_disk_set_options(out, ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                            ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    bool ok = archive_read_open(in, range, nullptr, ReadRange, nullptr) == ARCHIVE_OK;
    archive_entry *entry;
    int status = ARCHIVE_OK;
    while (ok && (status = archive_read_next_header(in, &entry)) == ARCHIVE_OK) {
        const std::string path = archive_entry_pathname(entry);
        if (path.empty() || path[0] == '/' || path.find("..") != std::string::npos ||
            archive_entry_hardlink(entry)) {
            ok = false;
            break;
        }
        const std::string target = folder + "/" + path;
        archive_entry_set_pathname(entry, target.c_str());
        ok = archive_write_header(out, entry) == ARCHIVE_OK;
        const void *data;
        size_t size;
        la_int64_t offset;
        int block;
        while (ok && (block = archive_read_data_block(in, &data, &size, &offset)) == ARCHIVE_OK)
            ok = archive_write_data_block(out, data, size, offset) == ARCHIVE_OK;
        ok = ok && block == ARCHIVE_EOF && archive_write_finish_entry(out) == ARCHIVE_OK;
    }
    ok = ok && status == ARCHIVE_EOF && archive_write_close(out) == ARCHIVE_OK;
    archive_write_free(out);
    archive_read_free(in);
    return ok;
}

int RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

void RemoveTree(const std::string &folder)
{
    nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}
} // namespace

int main()
{
    char self[PATH_MAX];
    if (!realpath("/proc/self/exe", self))
        return Fail("cannot find its own file");
    const int fd = open(self, O_RDONLY | O_CLOEXEC);
    off_t start;
    char header[SetupHeaderSize + 1] = {};
    if (fd < 0 || !ElfEnd(fd, &start) ||
        pread(fd, header, SetupHeaderSize, start) != static_cast<ssize_t>(SetupHeaderSize))
        return Fail("cannot read its own file");
    long long setupSize = 0;
    if (std::sscanf(header, "KESTAVA-SETUP %lld", &setupSize) != 1 || setupSize <= 0)
        return Fail("the file is damaged (no setup part); please download it again");

    const char *temp = std::getenv("TMPDIR");
    std::string folder = std::string(temp && *temp ? temp : "/tmp") + "/kestava-XXXXXX";
    if (!mkdtemp(folder.data()))
        return Fail("cannot create a temporary folder");
    static Range range;
    range = {fd, start + static_cast<off_t>(SetupHeaderSize), static_cast<off_t>(setupSize), {}};
    if (!Extract(&range, folder)) {
        RemoveTree(folder);
        return Fail("the file is damaged (setup part unreadable); please download it again");
    }
    close(fd);

    const std::string window = folder + "/KestavaProgram";
    const pid_t child = fork();
    if (child == 0) {
        char *arguments[] = {const_cast<char *>(window.c_str()), self, nullptr};
        execv(window.c_str(), arguments);
        _exit(127);
    }
    int status = 1;
    while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    RemoveTree(folder);
    return child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
