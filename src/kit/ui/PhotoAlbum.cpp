#include "kit/ui/PhotoAlbum.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "kit/foundation/LocalFiles.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"

namespace kit {

namespace fs = std::filesystem;

namespace {
std::optional<std::string>& folderSlot() {
    static std::optional<std::string> folder;
    return folder;
}

PhotoAlbum::Encoder& albumEncoder() {
    static PhotoAlbum::Encoder encoder;
    return encoder;
}

void report(PhotoAlbum::Completion completion, std::optional<std::string> error) {
    if (!completion) return;
    RunLoop::main().post([completion = std::move(completion), error = std::move(error)] { completion(error); });
}
}  // namespace

std::string PhotoAlbum::folder() {
    if (folderSlot()) return *folderSlot();
    return (fs::path(Paths::home()) / "PhotoAlbum").string();
}

void PhotoAlbum::setFolder(const std::string& folder) { folderSlot() = folder; }

void PhotoAlbum::setEncoder(Encoder encoder) { albumEncoder() = std::move(encoder); }

void PhotoAlbum::savePNG(const std::string& pngBytes, Completion completion) {
    if (!Image::isPNG(pngBytes)) {
        report(std::move(completion), std::string("The data is not a PNG image."));
        return;
    }
    save(pngBytes, ".png", std::move(completion));
}

void PhotoAlbum::saveImage(const ImagePtr& image, Completion completion) {
    if (!image) {
        report(std::move(completion), std::string("There is no image to save."));
        return;
    }
    const std::string& bytes = image->encoded();
    if (Image::isPNG(bytes)) return save(bytes, ".png", std::move(completion));
    if (Image::isJPEG(bytes)) return save(bytes, ".jpg", std::move(completion));
    if (auto& encode = albumEncoder()) {
        if (auto png = encode(*image); png && Image::isPNG(*png)) return save(*png, ".png", std::move(completion));
    }
    report(std::move(completion), std::string("The image could not be encoded."));
}

void PhotoAlbum::save(const std::string& bytes, const std::string& extension, Completion completion) {
    const fs::path dir = folder();
    // The album is the user's own: its folder and pictures are readable by
    // the owner only.
    if (!LocalFiles::makeFolder(dir.string())) {
        report(std::move(completion), std::string("The photo album cannot be written."));
        return;
    }
    // The next free number after the highest one in use.
    int next = 1;
    for (const auto& name : savedFiles()) {
        int n = 0;
        if (std::sscanf(fs::path(name).filename().string().c_str(), "IMG_%d", &n) == 1) next = std::max(next, n + 1);
    }
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d", next);
    const fs::path target = dir / (std::string(name) + extension);
    // A picture the user keeps: on the disk before saving is reported done.
    if (!LocalFiles::writeFile(target.string(), bytes, LocalFiles::Write::Durable)) {
        report(std::move(completion), std::string("The photo album cannot be written."));
        return;
    }
    report(std::move(completion), std::nullopt);
}

std::vector<std::string> PhotoAlbum::savedFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder(), ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (name.rfind("IMG_", 0) == 0 && it->path().extension() != ".part") files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace kit
