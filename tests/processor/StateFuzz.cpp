// Feeds mutated state chunks to setStateInformation, or mutated patch files to the patch
// file loader, for a bounded time. Seeds are real chunks and patch files written by the
// processor (every built-in bank, as it is and as a custom bank, edited parameters and
// names); a corpus of known hostile inputs (binary attributes, huge sibling and attribute
// counts, impossible trims, far too many programs, names with control characters) and of
// texts built near every bound of the reader is fed first. Every input must be dealt with
// within a time budget and leave the processor consistent, and the state saved next must
// restore, in another instance, to what the
// processor holds: parameter values, bank, names, program and trim; saved again there, it
// must come out byte for byte the same. The patch file saved next (after every corpus input
// and every eighth mutated one) must be one the patch reader accepts; the patch target also
// loads it into another instance and saves it again there, which must give the same bytes.
// The full target also plays a note after each input and checks the output; the light one
// (--light) only reads and round-trips, and so covers many more inputs. Run under
// AddressSanitizer and UndefinedBehaviorSanitizer to catch out-of-bounds reads.
//
//   state_fuzz [--patch] [--light] [seconds] [seed] [file ...]   files are extra inputs (e.g. past failures)

#include "files/PatchFile.h"
#include "processor/ChunkBytes.h"
#include "processor/PluginProcessor.h"
#include "processor/StructuredChunks.h"
#include "processor/TextsAtTheBounds.h"
#include "processor/XmlTree.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

namespace
{
    using Bytes = std::vector<unsigned char>;

    Bytes toBytes (const juce::MemoryBlock& block)
    {
        const auto* p = static_cast<const unsigned char*> (block.getData());
        return Bytes (p, p + block.getSize());
    }

    Bytes toBytes (const std::string& text) { return Bytes (text.begin(), text.end()); }

    Bytes chunkOf (const std::string& xml) { return toBytes (OrvTest::chunkOf (xml)); }

    void installBuiltIn (OrvProcessor& p, int index)
    {
        {
            const juce::ScopedLock lock (p.bankLock);
            p.bank = Orv::factoryBanks()[(size_t) index];
            p.bankIndex = index;
            p.bankCustom = false;
        }
        p.setCurrentProgram ((index * 17 + 5) % p.getNumPrograms());
    }

    Bytes savedChunk (OrvProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return toBytes (block);
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    Bytes savedPatchFile (OrvProcessor& p, const juce::File& folder)
    {
        const auto file = folder.getChildFile ("seed.orv2patch");
        Orv::savePatchFile (p, file);
        return toBytes (bytesOf (file));
    }

    struct Inputs
    {
        std::vector<Bytes> chunkSeeds, patchSeeds;     // mutated
        std::vector<Bytes> chunkCorpus, patchCorpus;   // fed once, as they are
    };

    // Chunks and patch files written by the processor: every built-in bank as it is and as a
    // custom bank, names with commas, markup and control characters, a small custom bank.
    void addSavedSeeds (Inputs& in, const juce::File& folder)
    {
        OrvProcessor p;
        in.chunkSeeds.push_back (savedChunk (p));
        in.patchSeeds.push_back (savedPatchFile (p, folder));

        for (int b = 0; b < (int) Orv::factoryBanks().size(); ++b)
        {
            installBuiltIn (p, b);
            in.chunkCorpus.push_back (savedChunk (p));
            p.changeProgramName (b, "Renamed " + juce::String (b));
            in.chunkCorpus.push_back (savedChunk (p));
            in.patchCorpus.push_back (savedPatchFile (p, folder));
        }

        // The mutated seeds hold small banks: a whole bank costs most of an input's time.
        installBuiltIn (p, 2);
        p.setCurrentProgram (3);
        p.changeProgramName (1, "Renamed, with comma");
        p.changeProgramName (3, juce::String::fromUTF8 ("Quote \" & <angle> \x01 \xc3\xa9"));
        p.changeProgramName (5, juce::String ("Tab\tline\nbreak") + juce::String::charToString (0x1f));
        in.patchSeeds.push_back (savedPatchFile (p, folder));
        p.bank.patches.removeRange (6, 200);
        p.bank.name = "Small";
        in.chunkSeeds.push_back (savedChunk (p));
    }

    // Known hostile inputs, each of which once crashed, stalled or corrupted a restore.
    void addHostileCorpus (Inputs& in)
    {
        std::string params;
        for (int k = 0; k < Orv::numParams; k += 7)
            params += "<PARAM id=\"" + std::string (Orv::paramDefs[k].id) + "\" value=\"0.5\"/>";

        std::string siblings, attributes, manyPrograms;
        for (int i = 0; i < 40000; ++i)
            siblings += "<PARAM/>";
        for (int i = 0; i < 40000; ++i)
            attributes += " a" + std::to_string (i) + "=\"\"";
        for (int i = 0; i < 200000; ++i)
            manyPrograms += "n&#10;";

        const std::string roots[] = {
            "<Orvell2 program=\"3\" base64:x=\"-1.\">" + params + "</Orvell2>",
            "<Orvell2 program=\"3\" base64:x=\"1900000000.AAAA\">" + params + "</Orvell2>",
            "<Orvell2 bank=\"2\" bankData=\"\" base64:bankData=\"3.AAAA\">" + params + "</Orvell2>",
            "<Orvell2 base64:bankData=\"-1.\" base64:program=\"MQ==\">" + params + "</Orvell2>",
            "<Orvell2>" + siblings + params + "</Orvell2>",
            "<Orvell2" + attributes + ">" + params + "</Orvell2>",
            "<Orvell2 trim=\"3.4e38\">" + params + "</Orvell2>",
            "<Orvell2 trim=\"1e30\">" + params + "</Orvell2>",
            "<Orvell2 trim=\"-1\">" + params + "</Orvell2>",
            "<Orvell2 trim=\"1e999\">" + params + "</Orvell2>",
            "<Orvell2 trim=\"16.000001\">" + params + "</Orvell2>",
            "<Orvell2 bankName=\"Many\" bankData=\"" + manyPrograms + "\">" + params + "</Orvell2>",
            "<Orvell2 bank=\"3\" bankData=\"&#10;&#13;&#10;\">" + params + "</Orvell2>",
            "<Orvell2><PARAM id=\"" + std::string (Orv::paramDefs[Orv::findParam ("Ring Mod Mixer Volume")].id)
                + "\" value=\"0.19518584758043292\"/></Orvell2>",     // between two floats
            "<Orvell2 bankName=\"Ctl&#1;&#9;\" bankData=\"A&#1;b,1&#10;&#31;&#127;,2&#10;Tab&#9;x&#13;Bell&#7;,3&#10;\">" + params + "</Orvell2>",
        };
        for (const auto& root : roots)
            in.chunkCorpus.push_back (chunkOf (root));

        // Trees the reader takes that a save, adding the bank, the trim and a child for every
        // parameter, once took beyond the reader's bounds.
        for (const auto& root : OrvTest::textsAtTheBounds())
        {
            in.chunkCorpus.push_back (chunkOf (root.text));
            in.patchCorpus.push_back (toBytes (root.text));
        }

        // Texts built near every bound, with values between steps and beyond every range, and
        // content nested under parameters' children and unknown elements.
        OrvProcessor ranges;
        OrvTest::StructuredChunks structured (ranges, 4099);
        for (int i = 0; i < 32; ++i)
        {
            const auto text = structured.next().text;
            in.chunkCorpus.push_back (chunkOf (text));
            in.patchCorpus.push_back (toBytes (text));
        }

        const auto volume = std::string (Orv::paramDefs[Orv::findParam ("Volume")].id);
        const std::string patches[] = {
            "<Orvell2 name=\"P\" base64:name=\"-1.\"><PARAM id=\"" + volume + "\" base64:value=\"-1.\"/></Orvell2>",
            "<Orvell2 base64:name=\"1900000000.AAAA\"><PARAM id=\"" + volume + "\" value=\"2\" base64:value=\"MQ==\"/></Orvell2>",
            "<Orvell2 name=\"Siblings\">" + siblings + params + "</Orvell2>",
            "<Orvell2 name=\"Attributes\"" + attributes + ">" + params + "</Orvell2>",
            "<Orvell2 name=\"Ctl&#1;&#9;,&#10;x&#13;\">" + params + "</Orvell2>",
        };
        for (const auto& patch : patches)
            in.patchCorpus.push_back (toBytes (patch));
    }

    const char* const tokens[] = {
        "program=\"", "bank=\"", "trim=\"", "bankName=\"", "bankData=\"", "-2147483649", "99999999999999999999",
        "1e999", "nan", "-1", "&#10;", "&#13;", ",", "\"", "<", ">", "/>", "</Orvell2>", "<PARAM id=\"p24D80FF2\" value=\"",
        "\xf0\x9f", "\xc3", "\xff", "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>", "&e;", "<![CDATA[", "]]>",
        "<?x?>", "<!--", "-->", "<O><P/<?x?>\"/></O>", "<P/", "&#1;", "&#x0;", "value=\"", "name=\"", "<PARAM/>",
        "<!DOCTYPE a [<!ENTITY a \"&a;&a;\">]>", "&a;", "base64:", "base64:bankData=\"", "1900000000.", "-1.", "3.4e38",
        "16.5", "&#9;", "&#x1F;",
    };

    struct Mutator
    {
        juce::Random random;

        explicit Mutator (juce::int64 seed) : random (seed) {}

        void mutate (Bytes& data, const std::vector<Bytes>& seeds, bool chunkHeader)
        {
            const int rounds = 1 + random.nextInt (4);
            for (int r = 0; r < rounds; ++r)
            {
                const int size = (int) data.size();
                switch (random.nextInt (9))
                {
                    case 0: if (size > 0) data[(size_t) random.nextInt (size)] ^= (unsigned char) (1 << random.nextInt (8)); break;
                    case 1: if (size > 0) data[(size_t) random.nextInt (size)] = (unsigned char) random.nextInt (256); break;
                    case 2: data.resize ((size_t) random.nextInt (size + 1)); break;
                    case 3: data.insert (data.begin() + random.nextInt (size + 1), (size_t) (1 + random.nextInt (16)), (unsigned char) random.nextInt (256)); break;
                    case 4:
                    {
                        const char* token = tokens[random.nextInt ((int) std::size (tokens))];
                        data.insert (data.begin() + random.nextInt (size + 1), token, token + std::strlen (token));
                        break;
                    }
                    case 5:
                        if (chunkHeader && size > 8)
                        {
                            const int length = random.nextBool() ? random.nextInt() : size - 9 + random.nextInt (64) - 32;
                            std::memcpy (data.data() + 4, &length, 4);
                        }
                        break;
                    case 6:
                        if (size > 1)
                        {
                            const int from = random.nextInt (size), count = random.nextInt (size - from);
                            data.erase (data.begin() + from, data.begin() + from + count);
                        }
                        break;
                    case 7:
                    {
                        const auto& other = seeds[(size_t) random.nextInt ((int) seeds.size())];
                        const int from = random.nextInt ((int) other.size()), count = random.nextInt ((int) other.size() - from + 1);
                        data.insert (data.begin() + random.nextInt (size + 1), other.begin() + from, other.begin() + from + count);
                        break;
                    }
                    default:
                        if (size > 12) // duplicate a stretch: repeated attributes, lines, children
                        {
                            const int from = random.nextInt (size), count = juce::jmin (size - from, 1 + random.nextInt (400));
                            Bytes stretch (data.begin() + from, data.begin() + from + count);
                            data.insert (data.begin() + from, stretch.begin(), stretch.end());
                        }
                        break;
                }
            }
        }
    };

    bool consistent (OrvProcessor& p)
    {
        const int patches = p.bank.patches.size();
        const int program = p.getCurrentProgram();
        if (program < 0 || program > juce::jmax (0, patches - 1) || patches > Orv::maxPrograms)
            return false;
        for (const auto& patch : p.bank.patches)
            if (patch.values.size() != Orv::numParams)
                return false;
        const float trim = p.patchTrim.load();
        if (! (trim >= 0.0f && trim <= Orv::maxTrim))
            return false;
        for (auto* raw : p.rawParams)
            if (! std::isfinite (raw->load()))
                return false;
        return true;
    }

    // Bank text keeps five decimals of every value, read back to the nearest float.
    bool sameBankValue (float live, float restored)
    {
        const double ulp = (std::abs ((double) restored) + 1.0) * std::numeric_limits<float>::epsilon();
        return live == restored || std::abs ((double) live - (double) restored) <= 5.0e-6 + ulp;
    }

    // Where two saved texts part, with some bytes of each from there.
    juce::String firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
    {
        size_t at = 0;
        while (at < a.getSize() && at < b.getSize() && a[at] == b[at])
            ++at;
        const auto excerpt = [at] (const juce::MemoryBlock& block)
        {
            const auto from = juce::jmin (at, block.getSize());
            return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + from,
                                           (int) juce::jmin<size_t> (60, block.getSize() - from)).quoted();
        };
        return " at byte " + juce::String ((juce::int64) at) + ": " + excerpt (a) + " first, " + excerpt (b) + " then";
    }

    // What the processor holds must be what it saves: the next saved chunk restored into
    // another instance gives the same parameter values, bank, names, program and trim.
    bool savesWhatItHolds (OrvProcessor& p, OrvProcessor& mirror, juce::String& difference)
    {
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        mirror.setStateInformation (saved.getData(), (int) saved.getSize());

        juce::MemoryBlock again;
        mirror.getStateInformation (again);
        if (again != saved)
            return (difference = "saved again after its restore, the chunk differs" + firstDifference (saved, again)), false;

        for (size_t k = 0; k < p.rawParams.size(); ++k)
            if (p.rawParams[k]->load() != mirror.rawParams[k]->load())
                return (difference = "parameter " + juce::String (Orv::paramDefs[k].name)), false;

        if (p.getCurrentProgram() != mirror.getCurrentProgram())
            return (difference = "program"), false;
        if (p.patchTrim.load() != mirror.patchTrim.load())
            return (difference = "trim"), false;
        if (p.bankIndex != mirror.bankIndex || p.bankCustom != mirror.bankCustom)
            return (difference = "bank index or custom flag"), false;
        if (p.bank.name != mirror.bank.name || p.bank.patches.size() != mirror.bank.patches.size())
            return (difference = "bank name or size"), false;

        for (int j = 0; j < p.bank.patches.size(); ++j)
        {
            const auto& a = p.bank.patches.getReference (j);
            const auto& b = mirror.bank.patches.getReference (j);
            if (a.name != b.name)
                return (difference = "name of program " + juce::String (j)), false;
            for (int k = 0; k < Orv::numParams; ++k)
                if (! sameBankValue (a.values[k], b.values[k]))
                    return (difference = "value " + juce::String (k) + " of program " + juce::String (j) + ": "
                                         + juce::String (a.values[k], 9) + " saved, " + juce::String (b.values[k], 9) + " restored"), false;
        }
        return true;
    }

    struct Target
    {
        bool patchFiles = false;
        bool light = false;
        juce::File folder;
        OrvProcessor processor, mirror, patchMirror;
        juce::AudioBuffer<float> buffer { 2, 256 };
        juce::MidiBuffer midi;
        int note = 0;
        juce::int64 files = 0;

        Target()
        {
            processor.setRateAndBufferSizeDetails (48000.0, buffer.getNumSamples());
            processor.prepareToPlay (48000.0, buffer.getNumSamples());
        }

        // A note through whatever the input left: the output stays finite and within the
        // soft clipper's range.
        bool playsSafely()
        {
            const int key = 36 + (note++ % 48);
            for (int block = 0; block < 2; ++block)
            {
                midi.clear();
                if (block == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 110), 0);
                else
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), buffer.getNumSamples() - 1);
                buffer.clear();
                processor.processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        if (! (std::abs (buffer.getSample (ch, i)) <= 1.0f))
                            return false;
            }
            return true;
        }

        // withPatchFile: also save a patch file after the input. Each costs the patch
        // writer's flush to disk, so the mutated inputs take it only now and then.
        bool feed (const Bytes& input, bool withPatchFile, juce::String& difference)
        {
            if (patchFiles)
            {
                // A new file each time: replacing or truncating one makes the file system
                // write it out to disk first, which would take most of the run's time.
                const auto file = folder.getChildFile ("input" + juce::String (++files) + ".orv2patch");
                if (auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb"))
                {
                    std::fwrite (input.data(), 1, input.size(), out);
                    std::fclose (out);
                }
                Orv::loadPatchFile (processor, file);
                file.deleteFile();
            }
            else
            {
                // A private copy of exactly the input's size, so a read past its end is caught.
                std::unique_ptr<unsigned char[]> copy (new unsigned char[input.size() + 1]);
                std::memcpy (copy.get(), input.data(), input.size());
                processor.setStateInformation (copy.get(), (int) input.size());
            }

            if (! consistent (processor))
                return (difference = "inconsistent"), false;
            if (! light && ! playsSafely())
                return (difference = "output not finite or beyond full scale"), false;
            return savesWhatItHolds (processor, mirror, difference)
                && (! withPatchFile || savesAPatchFileItReads (difference));
        }

        // Saves p's patch file into the folder, and leaves it there for the caller.
        juce::File savePatch (OrvProcessor& p)
        {
            const auto file = folder.getChildFile ("saved" + juce::String (++files) + ".orv2patch");
            Orv::savePatchFile (p, file);
            return file;
        }

        // The patch file saved next is one the patch reader takes. A patch file keeps the
        // tree's content of other writers but the reader takes only the values and the
        // name, so only a patch file that a patch file made is loaded into another instance
        // and saved again there: that must give the same bytes.
        bool savesAPatchFileItReads (juce::String& difference)
        {
            const auto file = savePatch (processor);
            const auto saved = bytesOf (file);
            const auto tree = Orv::readXmlTree (static_cast<const char*> (saved.getData()), saved.getSize());
            const bool read = tree.isValid() && tree.getType().toString().equalsIgnoreCase (OrvProcessor::stateType);
            if (read && patchFiles)
                Orv::loadPatchFile (patchMirror, file);
            file.deleteFile();

            if (! read)
                return (difference = "the patch file saved next is refused"), false;
            if (! patchFiles)
                return true;

            const auto againFile = savePatch (patchMirror);
            const auto again = bytesOf (againFile);
            againFile.deleteFile();
            if (again != saved)
                return (difference = "loaded and saved again, the patch file differs" + firstDifference (saved, again)), false;
            return true;
        }
    };

    // Fails the run when one input takes longer than the budget: a parser that loops on
    // some input, or reads it in time growing with its square, would otherwise hang a host.
    struct Watchdog
    {
        std::atomic<std::int64_t> startedAt { -1 };
        std::atomic<bool> stop { false };
        std::atomic<const Bytes*> current { nullptr };
        std::thread thread;

        static std::int64_t now()
        {
            return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
        }

        explicit Watchdog (std::int64_t budgetMs)
            : thread ([this, budgetMs]
              {
                  while (! stop)
                  {
                      std::this_thread::sleep_for (std::chrono::milliseconds (50));
                      const auto started = startedAt.load();
                      if (started >= 0 && now() - started > budgetMs)
                      {
                          const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("state_fuzz_hang.bin");
                          if (const auto* input = current.load())
                              file.replaceWithData (input->data(), input->size());
                          std::printf ("one input took more than %lld ms; input written to %s\n",
                                       (long long) budgetMs, file.getFullPathName().toRawUTF8());
                          std::fflush (stdout);
                          std::_Exit (1);
                      }
                  }
              })
        {
        }

        ~Watchdog()
        {
            stop = true;
            thread.join();
        }

        void begin (const Bytes& input) { current = &input; startedAt = now(); }
        void end() { startedAt = -1; }
    };

    int fail (const Bytes& input, const juce::String& what, const juce::String& difference)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("state_fuzz_failure.bin");
        file.replaceWithData (input.data(), input.size());
        std::printf ("%s: %s; input written to %s\n", what.toRawUTF8(), difference.toRawUTF8(),
                     file.getFullPathName().toRawUTF8());
        return 1;
    }
}

int main (int argc, char** argv)
{
    bool patchFiles = false, light = false;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-' && argv[arg][1] == '-'; ++arg)
    {
        patchFiles |= std::strcmp (argv[arg], "--patch") == 0;
        light |= std::strcmp (argv[arg], "--light") == 0;
    }
    const double seconds = arg < argc ? std::atof (argv[arg++]) : 10.0;
    const juce::int64 seed = arg < argc ? std::atoll (argv[arg++]) : 1;

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::TemporaryFile tempFolder;
    const auto folder = tempFolder.getFile();
    folder.createDirectory();

    Inputs inputs;
    addSavedSeeds (inputs, folder);
    addHostileCorpus (inputs);
    const auto& seeds = patchFiles ? inputs.patchSeeds : inputs.chunkSeeds;
    auto corpus = patchFiles ? inputs.patchCorpus : inputs.chunkCorpus;
    corpus.insert (corpus.end(), seeds.begin(), seeds.end());

    for (; arg < argc; ++arg)
    {
        juce::MemoryBlock block;
        if (juce::File::getCurrentWorkingDirectory().getChildFile (argv[arg]).loadFileAsData (block))
            corpus.push_back (toBytes (block));
    }

    Target target;
    target.patchFiles = patchFiles;
    target.light = light;
    target.folder = folder;

    // A patch-file load makes the bank custom, so every round trip after it carries the whole
    // bank: a small one keeps the time on the patch reader.
    if (patchFiles)
    {
        const juce::ScopedLock lock (target.processor.bankLock);
        target.processor.bank.patches.removeRange (4, 200);
    }

    // Generous for a sanitizer build on a loaded machine; a loop never ends at all.
    Watchdog watchdog (10000);
    juce::String difference;

    for (size_t i = 0; i < corpus.size(); ++i)
    {
        watchdog.begin (corpus[i]);
        const bool ok = target.feed (corpus[i], true, difference);
        watchdog.end();
        if (! ok)
            return fail (corpus[i], "corpus input " + juce::String ((int) i), difference);
    }

    Mutator mutator (seed);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double> (seconds);
    long runs = 0;

    while (std::chrono::steady_clock::now() < end)
    {
        // Mostly the small seeds; now and then a corpus input, a whole built-in bank among them.
        const auto& from = mutator.random.nextInt (32) == 0 ? corpus : seeds;
        auto input = from[(size_t) mutator.random.nextInt ((int) from.size())];
        mutator.mutate (input, seeds, ! patchFiles);
        ++runs;

        watchdog.begin (input);
        const bool ok = target.feed (input, runs % 8 == 0, difference);
        watchdog.end();

        if (! ok)
            return fail (input, "run " + juce::String ((juce::int64) runs), difference);
    }

    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    std::printf ("%zu corpus inputs, then %ld mutated %s in %.0f s (%.0f a minute), %s target, seed %lld\n",
                 corpus.size(), runs, patchFiles ? "patch files" : "chunks", elapsed, (double) runs / elapsed * 60.0,
                 light ? "light" : "full", (long long) seed);
    return 0;
}
