// Instantiates, plays and destroys the LV2 bundle through lilv many times in one process,
// as a host does when a user adds and removes the plug-in. Each instance lives long enough
// for anything the plug-in might run on its own message thread to run, then goes on this
// thread, which is not that message thread.
//
//   lv2_cycles URI [cycles]

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // Hands out URIDs from 1 upward in the order URIs are first seen; the mutex lets the plug-in
    // and the host map from different threads against one table.
    struct UridMap
    {
        std::mutex lock;
        std::map<std::string, LV2_URID> ids;

        static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
        {
            auto& self = *static_cast<UridMap*> (handle);
            const std::lock_guard<std::mutex> guard (self.lock);
            // The new id is the table size plus one, so the first URI gets 1 and the second gets
            // 2; emplace leaves an existing entry alone, so a URI mapped again keeps its first id.
            return self.ids.emplace (uri, (LV2_URID) self.ids.size() + 1).first->second;
        }
    };

    // Serves as the maxBlockLength option, as the length of every audio buffer and as the frame
    // count of every run, so no run can exceed what the plug-in was promised.
    constexpr int blockSize = 256;
    constexpr double sampleRate = 48000.0;

    struct AtomBuffer
    {
        // 8192 bytes held as 64-bit words keeps the sequence header 8-byte aligned, as atom events
        // require; the capacity handed to the plug-in is storage.size() * 8.
        std::vector<std::uint64_t> storage = std::vector<std::uint64_t> (8192 / 8);
        LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }
    };
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: lv2_cycles URI [cycles]\n");
        return 2;
    }
    // Defaults to 40 cycles; a non-numeric count gives 0, no instance plays, and the peak check
    // below fails.
    const int cycles = argc > 2 ? std::atoi (argv[2]) : 40;

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    LilvNode* uri = lilv_new_uri (world, argv[1]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "plug-in %s not found\n", argv[1]);
        return 1;
    }

    UridMap uridMap;
    // The handle is the UridMap itself, so the static map function reaches the same table the
    // host's lambda below uses and both sides agree on every id.
    LV2_URID_Map mapFeatureData { &uridMap, &UridMap::map };
    const auto map = [&] (const char* u) { return UridMap::map (&uridMap, u); };

    const std::int32_t maxBlock = blockSize, minBlock = 1;
    // A minimum of 1 and a maximum of blockSize, together with boundedBlockLength; the all-zero
    // entry ends the list.
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t), map (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (std::int32_t), map (LV2_ATOM__Int), &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    LV2_Feature mapFeature { LV2_URID__map, &mapFeatureData };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // The features array must end with a null pointer.
    const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

    // Inputs are written as sequences; outputs are marked as chunks, which declares the buffer
    // free space for the plug-in to fill.
    const LV2_URID sequenceType = map (LV2_ATOM__Sequence), chunkType = map (LV2_ATOM__Chunk);
    const LV2_URID midiType = map (LV2_MIDI__MidiEvent);

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (numPorts);
    // Minimum and maximum are not needed, so they are passed as null; a port with no default comes
    // back NaN and is replaced by 0 below.
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

    // A fixed seed gives the same instance lifetimes on every run.
    std::mt19937 random (11);
    // Kept across all cycles, so the run passes as long as at least one instance produced a
    // nonzero sample.
    float peak = 0.0f;

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        LilvInstance* instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        if (instance == nullptr)
        {
            std::fprintf (stderr, "cycle %d: instantiation failed\n", cycle);
            return 1;
        }

        std::vector<std::vector<float>> audio;
        std::vector<float> controls (numPorts);
        // Indexed by port number, so atoms[i] belongs to port i; entries for non-atom ports go
        // unused.
        std::vector<AtomBuffer> atoms (numPorts);
        std::vector<uint32_t> atomInputs, atomOutputs, audioOutputs;
        // Reserving one slot per port means emplace_back never reallocates the outer vector while
        // ports are connected.
        audio.reserve (numPorts);

        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool input = lilv_port_is_a (plugin, port, inputClass);
            if (lilv_port_is_a (plugin, port, audioClass))
            {
                audio.emplace_back (blockSize, 0.0f);
                lilv_instance_connect_port (instance, i, audio.back().data());
                // audioOutputs stores indices into audio, not port indices.
                if (! input)
                    audioOutputs.push_back ((uint32_t) audio.size() - 1);
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                lilv_instance_connect_port (instance, i, atoms[i].sequence());
                (input ? atomInputs : atomOutputs).push_back (i);
            }
            else
            {
                // Port types this host does not handle are connected to null.
                lilv_instance_connect_port (instance, i, nullptr);
            }
        }

        lilv_instance_activate (instance);

        // Each instance lives between 100 and 179 ms, because random() % 80 ranges from 0 to 79.
        const auto lifetime = std::chrono::milliseconds (100 + (int) (random() % 80));
        const auto end = std::chrono::steady_clock::now() + lifetime;
        for (int block = 0; std::chrono::steady_clock::now() < end; ++block)
        {
            for (const auto i : atomInputs)
            {
                auto* seq = atoms[i].sequence();
                seq->atom.type = sequenceType;
                // Resetting the size to the bare body header empties each input sequence every
                // block, so events do not pile up from one block to the next.
                seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
                seq->body.unit = 0;
                seq->body.pad = 0;
                // Only the first block carries a note-on: channel 1, note 60, velocity 100.
                if (block == 0)
                {
                    struct { LV2_Atom_Event event; std::uint8_t midi[3]; } note {};
                    note.event.time.frames = 0;
                    note.event.body.type = midiType;
                    note.event.body.size = 3;
                    note.midi[0] = 0x90; note.midi[1] = 60; note.midi[2] = 100;
                    lv2_atom_sequence_append_event (seq, (uint32_t) (atoms[i].storage.size() * 8), &note.event);
                }
            }
            for (const auto i : atomOutputs)
            {
                auto* seq = atoms[i].sequence();
                seq->atom.type = chunkType;
                // Each block, the output capacity is re-armed as the buffer minus the atom header:
                // 8192 − 8 = 8184 bytes.
                seq->atom.size = (uint32_t) (atoms[i].storage.size() * 8 - sizeof (LV2_Atom));
            }

            lilv_instance_run (instance, blockSize);
            for (const auto o : audioOutputs)
                for (const float x : audio[o])
                {
                    if (! std::isfinite (x))
                    {
                        std::fprintf (stderr, "cycle %d: output is not finite\n", cycle);
                        return 1;
                    }
                    peak = std::max (peak, std::abs (x));
                }
            // The sleep lets wall-clock time pass, so the plug-in's own threads get to run during
            // the instance's lifetime.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        // Deactivate and free both happen on this thread, not on the plug-in's message thread.
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    if (peak <= 0.0f)
    {
        std::fprintf (stderr, "no instance made a sound\n");
        return 1;
    }

    std::printf ("%d instances made, played and destroyed\n", cycles);
    // Frees every node created above; the plugin pointer belongs to the world and goes with it.
    for (auto* node : { uri, audioClass, controlClass, atomClass, inputClass })
        lilv_node_free (node);
    lilv_world_free (world);
    return 0;
}
