// Whether the database file is still the one the connection opened, looked at before each
// statement (one stat call). SQLite keeps reading a deleted file through its open descriptor and
// serves cached pages of a file overwritten in place; a terminal left open all day must instead
// say that its database is gone or damaged, and read again once the file is restored in place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "connection_impl.h"
#include "korva/engine/error.h"

namespace korva::engine {

namespace {

constexpr char kHeader[] = "SQLite format 3";  // with its NUL: the first 16 bytes of a database

long long modifiedNs(const struct stat& status) {
    return static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
}

bool startsAsDatabase(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    char header[sizeof kHeader] = {};
    const ssize_t got = ::pread(descriptor, header, sizeof header, 0);
    ::close(descriptor);
    return got == static_cast<ssize_t>(sizeof header) && std::memcmp(header, kHeader, sizeof header) == 0;
}

}  // namespace

void Connection::Impl::rememberFile(const std::string& path) {
    struct stat status {};
    fileSeen = FileSeen{};
    // A new file is still empty: what it is becomes known at the first look after a write.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return;
    }
    fileSeen.known = true;
    fileSeen.device = status.st_dev;
    fileSeen.inode = status.st_ino;
    fileSeen.size = status.st_size;
    fileSeen.modifiedNs = modifiedNs(status);
}

void Connection::Impl::checkFile() {
    if (!fileSeen.known) {
        return;
    }
    const std::string& path = owner.path();
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        throw Error(kIo, "the database file '" + path + "' is gone (deleted or moved away)");
    }
    if (status.st_dev != fileSeen.device || status.st_ino != fileSeen.inode) {
        throw Error(kIo, "the database file '" + path +
                             "' was replaced by another file; open the database again to use it");
    }
    if (status.st_size == fileSeen.size && modifiedNs(status) == fileSeen.modifiedNs) {
        return;
    }
    // Written since: by a checkpoint, another program, or damage. Cached pages may be stale.
    if (status.st_size > 0 && !startsAsDatabase(path)) {
        throw Error(kIo, "the database file '" + path + "' is damaged: it no longer holds a database");
    }
    if (status.st_size == 0 && fileSeen.size > 0) {
        throw Error(kIo, "the database file '" + path + "' was emptied");
    }
    fileSeen.size = status.st_size;
    fileSeen.modifiedNs = modifiedNs(status);
    sqlite3_db_release_memory(db);
}

}  // namespace korva::engine
