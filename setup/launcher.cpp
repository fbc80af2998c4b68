// The first stage of Kestava. It needs nothing but the C library, liblzma and libacl, which every
// Debian system has, so the setup program also starts where Qt is not installed: it unpacks the
// setup window and the libraries that window needs from the setup part carried in this file into
// a private temporary folder, runs the window on this file and removes the folder when it ends
// (also when it is asked to end: the window's process is asked to end first). What goes wrong
// before the window shows is shown with a dialog tool of the desktop.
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
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr size_t SetupHeaderSize = 64;
const char Title[] = "Lumetta安装";

// A termination signal that arrived, and the window's process it is passed on to.
volatile sig_atomic_t g_signal = 0;
volatile pid_t g_child = 0;

void OnSignal(int number)
{
    g_signal = number;
    if (g_child > 0)
        kill(g_child, SIGTERM);
}

// Runs a dialog tool and waits for it; false when the tool is not there.
bool RunDialog(const char *const arguments[])
{
    pid_t pid;
    if (posix_spawnp(&pid, arguments[0], nullptr, nullptr, const_cast<char *const *>(arguments), environ) !=
        0)
        return false;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

// The setup window cannot show this message: it goes to standard error and into the first
// dialog tool the desktop has.
int Fail(const char *message)
{
    std::fprintf(stderr, "Kestava: %s\n", message);
    const char *const zenity[] = {"zenity", "--error", "--title", Title, "--text", message, nullptr};
    const char *const kdialog[] = {"kdialog", "--title", Title, "--error", message, nullptr};
    const char *const xmessage[] = {"xmessage", "-center", "-title", Title, message, nullptr};
    RunDialog(zenity) || RunDialog(kdialog) || RunDialog(xmessage);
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

// False when the setup part cannot be read to its end or written out (`writeFailed` then
// says which), or when a termination signal arrives meanwhile.
bool Extract(Range *range, const std::string &folder, bool *writeFailed)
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
    while (ok && !g_signal && (status = archive_read_next_header(in, &entry)) == ARCHIVE_OK) {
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
    *writeFailed = archive_errno(out) > 0; // a system error, not a refused entry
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
    struct sigaction action = {};
    action.sa_handler = OnSignal; // no SA_RESTART: a signal ends the wait for the window
    sigemptyset(&action.sa_mask);
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);

    char self[PATH_MAX];
    if (!realpath("/proc/self/exe", self))
        return Fail("安装程序无法读取自身文件。");
    const int fd = open(self, O_RDONLY | O_CLOEXEC);
    off_t start;
    char header[SetupHeaderSize + 1] = {};
    if (fd < 0 || !ElfEnd(fd, &start) ||
        pread(fd, header, SetupHeaderSize, start) != static_cast<ssize_t>(SetupHeaderSize))
        return Fail("安装程序无法读取自身文件。");
    long long setupSize = 0;
    if (std::sscanf(header, "KESTAVA-SETUP %lld", &setupSize) != 1 || setupSize <= 0)
        return Fail("安装程序已损坏（找不到安装界面），请重新下载。");

    const char *temp = std::getenv("TMPDIR");
    std::string folder = std::string(temp && *temp ? temp : "/tmp") + "/kestava-XXXXXX";
    char realFolder[PATH_MAX];
    if (!mkdtemp(folder.data()))
        return Fail("无法创建临时目录，请检查临时目录的空间和权限。");
    // The setup part is written below the folder's real path: a linked temporary folder is the
    // user's own, while links inside the archive are still refused.
    if (!realpath(folder.c_str(), realFolder)) {
        RemoveTree(folder);
        return Fail("无法创建临时目录，请检查临时目录的空间和权限。");
    }
    folder = realFolder;
    static Range range;
    range = {fd, start + static_cast<off_t>(SetupHeaderSize), static_cast<off_t>(setupSize), {}};
    bool writeFailed = false;
    const bool extracted = Extract(&range, folder, &writeFailed);
    close(fd);
    if (!extracted)
        RemoveTree(folder);
    if (g_signal)
        return 128 + g_signal;
    if (!extracted && writeFailed)
        return Fail("无法把安装界面写入临时目录，请检查临时目录的空间和权限。");
    if (!extracted)
        return Fail("安装程序已损坏（安装界面无法解压），请重新下载。");

    const std::string window = folder + "/KestavaProgram";
    const pid_t child = fork();
    if (child == 0) {
        char *arguments[] = {const_cast<char *>(window.c_str()), self, nullptr};
        execv(window.c_str(), arguments);
        _exit(127);
    }
    g_child = child;
    if (g_signal && child > 0) // arrived before the window's process was known
        kill(child, SIGTERM);
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    RemoveTree(folder);
    if (g_signal)
        return 128 + g_signal;
    if (child < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 127))
        return Fail("安装界面无法启动，请在图形桌面中运行安装程序。");
    if (WIFSIGNALED(status))
        return Fail("安装界面意外退出（可能是图形桌面不可用），安装没有完成。");
    return WEXITSTATUS(status);
}
