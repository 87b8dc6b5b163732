// Fuzzes the effect file's writer and reader (formats/EffectData.*) against each other and
// against the program's parse. The input is read both ways: as an effect file, which the reader
// must take exactly as the program does and the writer must give back byte for byte up to the
// render-state byte; and as an effect's data, which the writer must refuse exactly when a path
// holds a NUL and otherwise write so that it reads back unchanged.
#include "FuzzContract.h"

#include "formats/EffectData.h"
#include "graphics/EffectFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
bool SameData(const EffectData& left, const EffectData& right)
{
    return left.fragmentPath == right.fragmentPath && left.vertexPath == right.vertexPath &&
           left.renderStates == right.renderStates;
}

bool HoldsNul(const std::string& path)
{
    return path.find('\0') != std::string::npos;
}

// The input as an effect file.
void FileReadsBackAsWritten(const std::uint8_t* data, std::size_t size)
{
    const EffectData untouched{"untouched.frag", "untouched.vert", 0x5A};
    EffectData decoded = untouched;
    std::string problem;
    const bool read = DecodeEffectFile(data, size, decoded, &problem);

    EffectFileContents contents;
    Require(read == ParseEffectFile(reinterpret_cast<const char*>(data), size, contents, nullptr),
            "the reader accepts exactly the files that the program's parse accepts");
    if (!read)
    {
        Require(SameData(decoded, untouched), "a refused file leaves the data alone");
        Require(!problem.empty(), "a refused file's problem is said");
        return;
    }

    std::vector<std::uint8_t> written;
    Require(EncodeEffectFile(decoded, written), "the writer takes what the reader read");
    const std::size_t used = decoded.fragmentPath.size() + decoded.vertexPath.size() + 3;
    Require(written.size() == used && used <= size, "the file holds both paths, their NULs and the state byte");
    Require(std::equal(written.begin(), written.end(), data), "the writer gives back the bytes that were read");
}

// The input as an effect's data: the first byte is the render states, the second says where the
// rest splits into the fragment and the vertex path.
void DataReadsBackAsWritten(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
    {
        return;
    }
    const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t split = rest.empty() ? 0 : data[1] % (rest.size() + 1);
    const EffectData effect{rest.substr(0, split), rest.substr(split), data[0]};

    const std::vector<std::uint8_t> before{0xAB};
    std::vector<std::uint8_t> written = before;
    const bool encoded = EncodeEffectFile(effect, written);
    Require(encoded == !(HoldsNul(effect.fragmentPath) || HoldsNul(effect.vertexPath)),
            "the writer refuses exactly the paths that hold a NUL");
    if (!encoded)
    {
        Require(written == before, "a refused effect writes nothing");
        return;
    }

    Require(written.size() == rest.size() + 3, "both paths, their NULs and the state byte");
    EffectData decoded;
    Require(DecodeEffectFile(written.data(), written.size(), decoded, nullptr), "the program accepts what is written");
    Require(SameData(decoded, effect), "the written effect reads back unchanged");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FileReadsBackAsWritten(data, size);
    DataReadsBackAsWritten(data, size);
    return 0;
}
