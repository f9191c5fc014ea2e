// The cost of restoring a saved chunk and hostile and very large state chunks, and of the save
// after each: every chunk up to several megabytes must be read (or refused) in time that grows
// with its size, and a restore must not leave a tree whose every later save is slow. Reports
// wall time per restore and per save after it, and the chunk's size.

#include <benchmark/benchmark.h>

#include "processor/ChunkBytes.h"
#include "processor/PluginProcessor.h"
#include "processor/XmlTree.h"

#include <string>

namespace
{
    std::string paramChildren()
    {
        std::string children;
        for (int k = 0; k < Orv::numParams; ++k)
            children += "<PARAM id=\"" + std::string (Orv::paramDefs[k].id) + "\" value=\"0.5\"/>";
        return children;
    }

    // Every element and attribute the bounds allow, each attribute under a name of its own.
    std::string elementsAtTheBound()
    {
        using namespace Orv::XmlBounds;
        std::string xml = "<Orvell2>";
        int attributes = 0;
        for (int e = 1; e < maxElements; ++e)
        {
            xml += "<X";
            for (int a = 0; a < maxAttributesPerElement && attributes < maxAttributes; ++a, ++attributes)
                xml += " n" + std::to_string (e) + "_" + std::to_string (a) + "=\"v\"";
            xml += "/>";
        }
        return xml + "</Orvell2>";
    }

    // About 4 MB of siblings, far more than the bound: refused.
    std::string siblings4MB()
    {
        std::string xml = "<Orvell2>";
        while (xml.size() < 4000000)
            xml += "<P/>";
        return xml + "</Orvell2>";
    }

    // One attribute on one element with 40,000 more: refused.
    std::string attributes40000()
    {
        std::string xml = "<Orvell2";
        for (int i = 0; i < 40000; ++i)
            xml += " a" + std::to_string (i) + "=\"\"";
        return xml + "/>";
    }

    // A custom bank of the given programs, each a full line of 188 values as a save writes them.
    std::string customBank (int programs, bool fullLines)
    {
        std::string line = "Program";
        if (fullLines)
            for (int k = 0; k < Orv::numParams; ++k)
                line += "," + std::to_string (k % 10) + ".12345";
        line += "&#10;";

        std::string xml = "<Orvell2 program=\"3\" bank=\"-1\" trim=\"1.0\" bankName=\"Big\" bankData=\"";
        xml.reserve ((size_t) programs * line.size() + 20000);
        for (int j = 0; j < programs; ++j)
            xml += line;
        return xml + "\">" + paramChildren() + "</Orvell2>";
    }

    // About 4 MB of one attribute that is no bank.
    std::string oneLargeAttribute()
    {
        return "<Orvell2 note=\"" + std::string (4000000, 'x') + "\">" + paramChildren() + "</Orvell2>";
    }

    // Content of other writers nested under a parameter's element, up to the bound.
    std::string nestedInAParameter()
    {
        std::string xml = "<Orvell2 program=\"5\"><PARAM id=\"" + std::string (Orv::paramDefs[0].id) + "\" value=\"4\">";
        for (int e = 3; e <= Orv::XmlBounds::maxElements; ++e)
            xml += "<U/>";
        return xml + "</PARAM></Orvell2>";
    }

    // The chunk an instance saves: every parameter, a built-in bank by its index.
    std::string savedChunk()
    {
        OrvProcessor processor;
        processor.setCurrentProgram (17);
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        return std::string (static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 9);
    }

    void restoreAndSave (benchmark::State& state, const std::string& xml)
    {
        const auto chunk = OrvTest::chunkOf (xml);
        OrvProcessor processor;
        double restoreSeconds = 0.0, saveSeconds = 0.0;
        juce::MemoryBlock saved;

        for (auto _ : state)
        {
            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
            const auto t1 = juce::Time::getMillisecondCounterHiRes();
            processor.getStateInformation (saved);
            const auto t2 = juce::Time::getMillisecondCounterHiRes();
            restoreSeconds += (t1 - t0) / 1000.0;
            saveSeconds += (t2 - t1) / 1000.0;
        }

        const auto n = (double) state.iterations();
        state.counters["restore_ms"] = restoreSeconds / n * 1000.0;
        state.counters["save_ms"] = saveSeconds / n * 1000.0;
        state.counters["chunk_MB"] = (double) chunk.getSize() / 1.0e6;
        state.counters["saved_MB"] = (double) saved.getSize() / 1.0e6;
        state.counters["programs"] = processor.getNumPrograms();
    }

    void ASavedChunk (benchmark::State& s) { restoreAndSave (s, savedChunk()); }
    void NestedInAParameter (benchmark::State& s) { restoreAndSave (s, nestedInAParameter()); }
    void ElementsAtTheBound (benchmark::State& s) { restoreAndSave (s, elementsAtTheBound()); }
    void Siblings4MB (benchmark::State& s) { restoreAndSave (s, siblings4MB()); }
    void Attributes40000 (benchmark::State& s) { restoreAndSave (s, attributes40000()); }
    void OneLargeAttribute4MB (benchmark::State& s) { restoreAndSave (s, oneLargeAttribute()); }
    void Bank20000Programs (benchmark::State& s) { restoreAndSave (s, customBank (20000, true)); }
    void BankOfBareNamesAtTheBound (benchmark::State& s) { restoreAndSave (s, customBank (Orv::maxPrograms, false)); }
    void BankOfBareNames200000 (benchmark::State& s) { restoreAndSave (s, customBank (200000, false)); }
}

BENCHMARK (ASavedChunk)->Unit (benchmark::kMillisecond)->Iterations (200);
BENCHMARK (NestedInAParameter)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (ElementsAtTheBound)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (Siblings4MB)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (Attributes40000)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (OneLargeAttribute4MB)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (Bank20000Programs)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BankOfBareNamesAtTheBound)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BankOfBareNames200000)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_MAIN();
