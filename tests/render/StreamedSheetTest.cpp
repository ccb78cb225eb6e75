// A sheet whose rows arrive after it was first drawn (the browser's page
// writes its tiles into the raw file and says so): the next draw shows the
// new rows in every band of the texture, not only the first.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "engine/render/ImageFile.h"

namespace rendertest {
namespace {

using StreamedSheet = RenderFixture;

void writeRaw(const std::string& file, int w, int h, uint8_t g) {
    std::ofstream out(file, std::ios::binary);
    const uint32_t header[4] = {0x414d5051, 1, static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i + 1] = g;
        px[i + 3] = g ? 255 : 0;
    }
    out.write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size()));
}

TEST_F(StreamedSheet, RowsWrittenLaterReachEveryBand) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("quillop-streamed-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "sheet.pma").string();
    // 1024 texels wide: a band is 1024 rows, so the texture goes up in two.
    const int w = 1024, h = 1100;
    writeRaw(file, w, h, 0);
    eng::Texture2D* sheet = eng::Texture2D::createFromFile(file);
    ASSERT_NE(sheet, nullptr);
    sheet->retain();
    auto draw = [&] {
        begin();
        quad(sheet, nullptr, eng::Rect(0, 0, 169, 300));
        end();
    };
    draw();
    const auto blank = gl_->at(84, 5);
    EXPECT_EQ(blank.g, 0) << "transparent until the rows come";

    writeRaw(file, w, h, 200);
    eng::ImageFile::fileChanged(file);
    draw();
    for (float y : {5.f, 150.f, 295.f}) EXPECT_EQ(gl_->at(84, y).g, 200) << "design row " << y;
    gl_.reset();
    sheet->release();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace rendertest
