// Things that are not regular files, made at a path for tests that must refuse them: device
// nodes, FIFOs, sockets, folders and symbolic links that lead nowhere.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

// Each maker returns false when it could not make the thing, with skip set to the reason
// when the test cannot make it here at all (a device node needs root).
inline bool MakeDevice(const std::string& path, std::string& skip) {
    if (geteuid() != 0) {
        skip = "device nodes need root";
        return false;
    }
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

inline bool MakeFifo(const std::string& path, std::string&) {
    return mkfifo(path.c_str(), 0600) == 0;
}

inline bool MakeSocket(const std::string& path, std::string& skip) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        skip = "the folder's path is too long for a socket";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool made =
        fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return made;
}

inline bool MakeDirectory(const std::string& path, std::string&) {
    return mkdir(path.c_str(), 0700) == 0;
}

inline bool MakeDanglingLink(const std::string& path, std::string&) {
    return symlink("nowhere.tfp", path.c_str()) == 0;
}

inline bool MakeLinkLoop(const std::string& path, std::string&) {
    return symlink(std::filesystem::path(path).filename().c_str(), path.c_str()) == 0;
}

inline bool MakeLinkToDevice(const std::string& path, std::string& skip) {
    const std::string device = path + ".node";
    return MakeDevice(device, skip) && symlink(device.c_str(), path.c_str()) == 0;
}

