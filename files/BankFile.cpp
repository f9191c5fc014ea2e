// Bank files: a 160-byte big-endian header ("CcnK", "FBCh", plug-in "ORVL") followed by one
// little-endian chunk: a tag, the parameter identifiers, the program names and one value
// record per identifier.

#include "files/BankFile.h"
#include "files/Utf16.h"

#include "catalogue/Params.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

namespace Orv
{

namespace
{
    // The header, the chunk tag, the identifier count and the program count take 172 bytes, so a
    // file of n identifiers needs at least 172 + 4n bytes.
    constexpr int minimumFileSize = 172;
    // The tag is written first in the chunk, at offset 160; readBankData never checks it and
    // starts reading at offset 164.
    constexpr std::uint32_t chunkTag = 852174;
    // The reader's upper limit on the identifier count; a count of 0 is also refused.
    constexpr std::uint32_t maxParameters = 1024;
    // The limit keeps a length within the single byte after FF FE FF, because the reader takes a
    // byte of 255 to mean that a 16-bit length follows.
    constexpr int maxNameUnits = 254;
    // These are the type codes of a value record; the reader takes any type other than 6 as an
    // integer.
    constexpr std::int32_t typeInt = 0;
    constexpr std::int32_t typeFloat = 6;

    // The number whose hexadecimal digits follow the "p" of each catalogue identifier.
    const std::array<std::uint32_t, numParams>& parameterIds()
    {
        // The identifiers are built once, on the first call, and the same array serves every later
        // read and write.
        static const auto ids = []
        {
            std::array<std::uint32_t, numParams> result {};
            for (int i = 0; i < numParams; ++i)
                result[(size_t) i] = (std::uint32_t) juce::String (paramDefs[i].id).substring (1).getHexValue64();
            return result;
        }();
        return ids;
    }

    //==========================================================================
    // Writing

    // The name as UTF-16 code units, at most 254, never splitting a surrogate pair.
    std::vector<std::uint16_t> nameUnits (const juce::String& name)
    {
        std::vector<std::uint16_t> units;
        for (auto p = name.getCharPointer(); ! p.isEmpty();)
        {
            auto c = (std::uint32_t) p.getAndAdvance();
            // Values beyond the Unicode range are written as U+FFFD.
            if (c > 0x10ffff)
                c = 0xfffd;

            // A code point above the BMP becomes a surrogate pair: U+1F600 gives 0xF600 after the
            // subtraction, so the units are 0xD83D and 0xDE00.
            if (c >= 0x10000)
            {
                // When only one unit is left, the pair is dropped and the name ends there, so it
                // is shortened instead of split.
                if (units.size() + 2 > (size_t) maxNameUnits)
                    break;
                c -= 0x10000;
                units.push_back ((std::uint16_t) (0xd800 + (c >> 10)));
                units.push_back ((std::uint16_t) (0xdc00 + (c & 0x3ff)));
            }
            else
            {
                if (units.size() + 1 > (size_t) maxNameUnits)
                    break;
                units.push_back ((std::uint16_t) c);
            }
        }
        return units;
    }

    void writeName (juce::MemoryOutputStream& out, const juce::String& name)
    {
        const auto units = nameUnits (name);
        out.writeByte ((char) 0xff);
        out.writeByte ((char) 0xfe);
        out.writeByte ((char) 0xff);
        // The count is at most 254, so the one-byte length form is always the one written.
        out.writeByte ((char) (std::uint8_t) units.size());
        for (auto unit : units)
            out.writeShort ((short) unit);
    }

    // A choice value as the integer written: nearest, halves to even, kept within int32.
    std::int32_t choiceInt (float value)
    {
        // NaN has no nearest integer, so it is written as 0.
        if (std::isnan (value))
            return 0;
        // The value is limited in double before rounding, so the int32 cast that follows cannot go
        // out of range.
        const double limited = juce::jlimit ((double) std::numeric_limits<std::int32_t>::min(),
                                             (double) std::numeric_limits<std::int32_t>::max(), (double) value);
        return (std::int32_t) roundChoice (limited);
    }

    //==========================================================================
    // Reading

    struct Reader
    {
        const std::uint8_t* bytes;
        std::int64_t size;

        // This goes negative once pos passes the end, so every "< needed" test also fails there.
        std::int64_t remaining (std::int64_t pos) const { return size - pos; }
        // The accessors do no bounds checking; each read in readBankData is preceded by a test
        // against remaining or the minimum size.
        std::uint32_t u32 (std::int64_t pos) const { return juce::ByteOrder::littleEndianInt (bytes + pos); }
        std::int32_t i32 (std::int64_t pos) const { return (std::int32_t) u32 (pos); }
        std::uint16_t u16 (std::int64_t pos) const { return juce::ByteOrder::littleEndianShort (bytes + pos); }
        bool matches (std::int64_t pos, const char* text) const { return std::memcmp (bytes + pos, text, 4) == 0; }
    };

    // Exactly `units` UTF-16LE code units; a zero unit ends the name early, and a surrogate
    // without its partner becomes U+FFFD.
    juce::String decodeName (const Reader& in, std::int64_t pos, int units)
    {
        return stringFromUtf16 ([&] (std::int64_t i) { return in.u16 (pos + 2 * i); }, units);
    }

    // The values of one record: one per program, or one value that every program takes.
    struct RecordValues
    {
        std::vector<float> perProgram;
        float all = 0.0f;

        float operator[] (int program) const
        {
            // A record with no values leaves all at 0, so every program reads 0 for that
            // parameter.
            return perProgram.empty() ? all : perProgram[(size_t) program];
        }
    };

    // The result holds only the error message and an empty bank.
    BankFileContents failure (const char* message)
    {
        BankFileContents result;
        result.error = message;
        return result;
    }
}

//==============================================================================
juce::MemoryBlock writeBankData (const Bank& bank, int currentProgram)
{
    const int programs = bank.patches.size();

    juce::MemoryOutputStream chunk;
    // The chunk holds the tag, the identifier count and the identifiers, then the program count,
    // the names and one record per identifier in catalogue order.
    chunk.writeInt ((int) chunkTag);
    chunk.writeInt (numParams);
    for (int i = 0; i < numParams; ++i)
        chunk.writeInt ((int) parameterIds()[(size_t) i]);
    chunk.writeInt (programs);

    for (const auto& patch : bank.patches)
        writeName (chunk, patch.name);

    // Each record holds a type, a count equal to the program count, one value per program, and an
    // 8-byte trailer.
    for (int i = 0; i < numParams; ++i)
    {
        const bool isChoice = paramDefs[i].choiceText != nullptr;
        chunk.writeInt (isChoice ? typeInt : typeFloat);
        chunk.writeInt (programs);
        for (const auto& patch : bank.patches)
        {
            const float value = patch.values[i];
            if (isChoice)
                chunk.writeInt (choiceInt (value));
            else
                chunk.writeFloat (value);
        }
        // The trailer's last byte is 0x00 (writeInt is little-endian, giving FF FE FF 00), so the
        // reader skips 8 + 2 × 0 bytes.
        chunk.writeInt (-1);
        chunk.writeInt ((int) 0x00fffeff);   // an empty name: FF FE FF 00
    }

    const auto chunkSize = (int) chunk.getDataSize();

    juce::MemoryOutputStream file;
    file.write ("CcnK", 4);
    // The size counts everything after these first eight bytes: the remaining 152 header bytes
    // plus the chunk.
    file.writeIntBigEndian (chunkSize + 152);
    file.write ("FBCh", 4);
    file.writeIntBigEndian (2);
    file.write ("ORVL", 4);
    file.writeIntBigEndian (1);
    file.writeIntBigEndian (programs);
    file.writeIntBigEndian (currentProgram);
    // These zeros pad the header to 156 bytes, so the chunk size lands at offset 156 and the chunk
    // starts at 160.
    file.writeRepeatedByte (0, 124);
    file.writeIntBigEndian (chunkSize);
    file.write (chunk.getData(), chunk.getDataSize());

    return file.getMemoryBlock();
}

//==============================================================================
BankFileContents readBankData (const void* data, size_t size, const juce::String& bankName)
{
    // Requiring the int32 range keeps every offset computed below well within int64.
    if (data == nullptr || size < (size_t) minimumFileSize || size > (size_t) std::numeric_limits<std::int32_t>::max())
        return failure (BankFileMessage::couldNotRead);

    const Reader in { static_cast<const std::uint8_t*> (data), (std::int64_t) size };

    if (! in.matches (0, "CcnK") || ! in.matches (8, "FBCh") || ! in.matches (16, "ORVL"))
        return failure (BankFileMessage::notOrvellBank);

    // The identifier count sits at 164, right after the unchecked chunk tag.
    const std::uint32_t n = in.u32 (164);
    if (n == 0 || n > maxParameters || in.size < minimumFileSize + 4 * (std::int64_t) n)
        return failure (BankFileMessage::parameterListDamaged);

    std::vector<std::uint32_t> ids (n);
    for (std::uint32_t k = 0; k < n; ++k)
        ids[k] = in.u32 (168 + 4 * (std::int64_t) k);

    // A negative program count reads no names and yields an empty bank without an error.
    const std::int32_t programs = in.i32 (168 + 4 * (std::int64_t) n);

    // A bank of more programs than a bank may hold is not read: four bytes of file per
    // program would cost each program's values in memory and in every later save.
    if (programs > maxPrograms)
        return failure (BankFileMessage::tooManyPrograms);
    // Past the program count, where the first name begins.
    std::int64_t pos = 172 + 4 * (std::int64_t) n;

    BankFileContents result;
    result.bank.name = bankName;

    for (std::int32_t j = 0; j < programs; ++j)
    {
        // Each name starts with FF FE FF and a length byte; for example, FF FE FF 03 is followed
        // by three UTF-16 units.
        if (in.remaining (pos) < 4 || in.bytes[pos] != 0xff || in.bytes[pos + 1] != 0xfe || in.bytes[pos + 2] != 0xff)
            return failure (BankFileMessage::programNamesDamaged);

        std::int64_t length = in.bytes[pos + 3];
        std::int64_t text = pos + 4;
        // A length byte of 255 means the real length is the next two bytes, read little-endian.
        if (length == 255)
        {
            if (in.remaining (text) < 2)
                return failure (BankFileMessage::endsEarly);
            length = in.u16 (text);
            text += 2;
        }

        if (in.remaining (text) < 2 * length)
            return failure (BankFileMessage::endsEarly);

        Patch patch;
        patch.name = decodeName (in, text, (int) length);
        result.bank.patches.add (std::move (patch));
        pos = text + 2 * length;
    }

    // Records are keyed by identifier, so a duplicate identifier replaces the earlier record.
    std::map<std::uint32_t, RecordValues> records;

    for (std::uint32_t k = 0; k < n; ++k)
    {
        if (in.remaining (pos) < 8)
            return failure (BankFileMessage::endsEarly);

        const std::int32_t type = in.i32 (pos);
        const std::int32_t count = in.i32 (pos + 4);
        if (count < 0 || in.remaining (pos) < 16 + 4 * (std::int64_t) count)
            return failure (BankFileMessage::endsEarly);

        const std::int64_t values = pos + 8;
        auto valueAt = [&] (std::int64_t j)
        {
            const std::uint32_t bits = in.u32 (values + 4 * j);
            if (type == typeFloat)
            {
                float f;
                std::memcpy (&f, &bits, sizeof f);
                return f;
            }
            return (float) (std::int32_t) bits;
        };

        RecordValues record;
        // Only a count equal to the program count gives each program its own value; any other
        // positive count gives one shared value.
        if (count == programs && programs > 0)
        {
            record.perProgram.resize ((size_t) count);
            for (std::int32_t j = 0; j < count; ++j)
                record.perProgram[(size_t) j] = valueAt (j);
        }
        else if (count > 0)
        {
            // Every program takes each value in turn, so the last one stays.
            record.all = valueAt (count - 1);
        }

        records[ids[k]] = std::move (record);

        const std::int64_t trailer = values + 4 * (std::int64_t) count;
        // The trailer's eighth byte is a name length in UTF-16 units; those units are skipped, not
        // read.
        pos = trailer + 8 + 2 * (std::int64_t) in.bytes[trailer + 7];
    }

    // Every catalogue parameter gets a value, taken from its record or from the default; records
    // whose identifiers are not in the catalogue are ignored.
    for (int j = 0; j < result.bank.patches.size(); ++j)
    {
        auto& patch = result.bank.patches.getReference (j);
        patch.values.resize (numParams);
        for (int i = 0; i < numParams; ++i)
        {
            const auto found = records.find (parameterIds()[(size_t) i]);
            float value = found != records.end() ? found->second[j] : paramDefs[i].defaultValue;
            // A value that is no number has no meaning for any parameter.
            if (std::isnan (value))
                value = paramDefs[i].defaultValue;
            patch.values.set (i, value);
        }
    }

    return result;
}

BankFileContents readBankFile (const juce::File& file)
{
    // The size is checked before loading, so an oversized file is never read into memory.
    if (file.getSize() > (juce::int64) std::numeric_limits<std::int32_t>::max())
        return failure (BankFileMessage::couldNotRead);

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return failure (BankFileMessage::couldNotRead);

    // The bank takes the file's name without its extension.
    return readBankData (data.getData(), data.getSize(), file.getFileNameWithoutExtension());
}

} // namespace Orv
