// The palette reader on files of any length: it takes exactly the first 768 bytes there are
// and leaves the rest of the palette as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "files.h"
#include "palette/palette.h"
#include "persist/palette_file.h"

namespace {

char g_path[1024] = "";
int g_file = -1;

void RemoveTheFile() {
    if (g_file >= 0) close(g_file);
    if (g_path[0]) unlink(g_path);
}

// One file for the whole run, in memory where the system has /dev/shm, rewritten in place
// for each input, and removed when the run ends.
void OpenTheFile() {
    struct stat shm {};
    if (stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode)) setenv("TMPDIR", "/dev/shm", 1);
    if (!files::CreateUniqueTempFile(".tfp", g_path, sizeof g_path)) std::abort();
    g_file = open(g_path, O_WRONLY | O_CLOEXEC);
    if (g_file < 0) std::abort();
    std::atexit(RemoveTheFile);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (g_file < 0) OpenTheFile();
    if (ftruncate(g_file, 0) != 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = pwrite(g_file, data + done, size - done, off_t(done));
        if (n <= 0) std::abort();
        done += std::size_t(n);
    }

    auto palette = std::make_unique<Palette>();
    unsigned char before[768];
    for (int i = 0; i < 768; ++i) before[i] = std::uint8_t(i * 5 + 3);
    std::memcpy(palette.get(), before, sizeof before);
    if (ReadPaletteFile(*palette, g_path) != files::ReadResult::kRead) std::abort();

    const std::size_t taken = size < 768 ? size : 768;
    const auto* after = reinterpret_cast<const unsigned char*>(palette.get());
    if (std::memcmp(after, data, taken) != 0) std::abort();
    if (std::memcmp(after + taken, before + taken, 768 - taken) != 0) std::abort();
    return 0;
}
