-- Drives Ardour's headless Lua session tool for the session recall test.
--   ardour7-lua ArdourRecall.lua save  VST3|LV2 SESSION_FOLDER
--   ardour7-lua ArdourRecall.lua check VST3|LV2 SESSION_FOLDER
--   ardour7-lua ArdourRecall.lua plant LV2 SESSION_FOLDER
--   ardour7-lua ArdourRecall.lua resave LV2 SESSION_FOLDER CHUNK_FILE
-- "save" makes a session with a MIDI track playing Orvell2, loads the program "Acid Line"
-- from the host's preset list, changes three parameters and saves. "check" opens the saved
-- session in this fresh process and compares. "plant" puts a state another writer could have
-- left (content nested under a parameter's element up to the reader's bounds, values a
-- setting rounds or cannot hold exactly) into the saved session's LV2 state, as a damaged or
-- foreign session file would hold it; "resave" opens the session, saves it again and writes
-- the plug-in's state chunk as saved into CHUNK_FILE. Result lines start with "RECALL".

local mode, format, folder, chunkFile = arg[1], arg[2], arg[3], arg[4]
local sessionName = "recall"
local trackName = "Synth"
local programName = "Acid Line"

-- The user's changes, as plain values with each parameter's plain range (a choice counts
-- by its index).
local changes = {
    { label = "Line A LPF Freq",  value = 1.5, min = 0.0,  max = 6.0 },
    { label = "Reverb Mix",       value = 0.5, min = -5.0, max = 1.0 },
    { label = "Line A Mono Mode", value = 1.0, min = 0.0,  max = 1.0 },
}

local function finish (ok, text)
    print ((ok and "RECALL OK " or "RECALL FAIL ") .. text)
    if Session then
        close_session()
    end
    quit()
end

local function pluginSpec()
    if format == "VST3" then
        return "Orvell2", ARDOUR.PluginType.VST3
    end
    return "https://orvell2.org/plugins/orvell2", ARDOUR.PluginType.LV2
end

-- The controls by label: the VST3's parameters and the LV2's properties alike.
local function controlsByLabel (proc)
    local found = {}
    local automatable = proc:to_automatable()
    for param in automatable:all_automatable_params():iter() do
        local control = automatable:automation_control (param, false)
        if not control:isnil() then
            local label = control:desc().label
            if label == "" then label = control:name() end
            found[label] = control
        end
    end
    return found
end

-- A host shows a parameter either in its plain range or normalised to 0..1.
local function hostValue (change, control)
    local desc = control:desc()
    if math.abs (desc.lower - change.min) < 1e-6 and math.abs (desc.upper - change.max) < 1e-6 then
        return change.value
    end
    return (change.value - change.min) / (change.max - change.min)
end

local function readFile (path)
    local file = io.open (path, "rb")
    if file == nil then return nil end
    local text = file:read ("a")
    file:close()
    return text
end

-- JUCE's text form of binary data: "<size>." and six bits a character, lowest bits first.
local function decodeJuceBase64 (text)
    local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    local size, body = text:match ("^(%d+)%.(.*)$")
    if size == nil then return nil end
    local bytes, bits, count = {}, 0, 0
    for i = 1, #body do
        local digit = alphabet:find (body:sub (i, i), 1, true)
        if digit ~= nil then
            bits = bits | ((digit - 1) << count)
            count = count + 6
            while count >= 8 do
                bytes[#bytes + 1] = string.char (bits & 0xff)
                bits = bits >> 8
                count = count - 8
            end
        end
    end
    return table.concat (bytes):sub (1, tonumber (size))
end

-- JUCE's text form of binary data, the inverse of decodeJuceBase64.
local function encodeJuceBase64 (bytes)
    local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    local digits, bits, count = {}, 0, 0
    local function emit()
        local digit = bits & 0x3f
        digits[#digits + 1] = alphabet:sub (digit + 1, digit + 1)
        bits = bits >> 6
        count = count - 6
    end
    for i = 1, #bytes do
        bits = bits | (bytes:byte (i) << count)
        count = count + 8
        while count >= 6 do emit() end
    end
    if count > 0 then emit() end
    return tostring (#bytes) .. "." .. table.concat (digits)
end

-- The file of the LV2 state that the host saved last with the session.
local function savedLv2StateFile()
    local session = readFile (folder .. "/" .. sessionName .. ".ardour")
    if session == nil then return nil, "the saved session file is missing" end
    local id, rest = session:match ('<Processor id="(%d+)" name="Orvell2"(.*)')
    local stateDir = rest and rest:match ('state%-dir="([^"]+)"')
    if stateDir == nil then return nil, "the session names no plug-in state" end
    return folder .. "/plugins/" .. id .. "/" .. stateDir .. "/state.ttl", nil
end

-- The state chunk in the LV2 state that the host saved last with the session.
local function savedLv2Chunk()
    local path, problem = savedLv2StateFile()
    if path == nil then return nil, problem end
    local ttl = readFile (path)
    local encoded = ttl and ttl:match (':StateString>%s+"([^"]+)"')
    if encoded == nil then return nil, "the plug-in's saved state has no state string" end
    return decodeJuceBase64 (encoded) or "", nil
end

-- A state chunk of the given XML text: magic, length, text and a 0 byte.
local function chunkOf (text)
    return string.pack ("<I4I4", 0x21324356, #text) .. text .. "\0"
end

-- Another writer's state: program 5; "Volume" at 4 with 4092 elements nested in its
-- element, which brings the text to the most elements the reader takes; "Bit Crush Tone"
-- between two values it holds exactly; "Ribbon Mode", a choice, at 0.3.
local function plantedChunk()
    local text = '<Orvell2 program="5"><PARAM id="p24D80FF2" value="4">' .. string.rep ("<U/>", 4092)
                 .. '</PARAM><PARAM id="p1B1205A7" value="2.07673216"/><PARAM id="p452EC475" value="0.3"/></Orvell2>'
    return chunkOf (text)
end

local function settle()
    -- Lets the engine run a few cycles, so the plug-in sees what the host queued.
    ARDOUR.LuaAPI.usleep (500000)
end

local function describe (controls)
    local parts = {}
    for _, change in ipairs (changes) do
        local control = controls[change.label]
        parts[#parts + 1] = string.format ("%s=%.6g", change.label, control and control:get_value() or -1)
    end
    return table.concat (parts, ", ")
end

local modes = { save = true, check = true, plant = true, resave = true }
if not modes[mode] or (format ~= "VST3" and format ~= "LV2") or folder == nil
   or ((mode == "plant" or mode == "resave") and format ~= "LV2") or (mode == "resave" and chunkFile == nil) then
    print ("usage: ArdourRecall.lua save|check VST3|LV2 SESSION_FOLDER, plant LV2 SESSION_FOLDER, resave LV2 SESSION_FOLDER CHUNK_FILE")
    quit()
    return
end

if mode == "plant" then
    local path, problem = savedLv2StateFile()
    local ttl = path and readFile (path)
    local from, to = (ttl or ""):find (':StateString>%s+"[^"]+"')
    if from == nil then
        finish (false, "LV2: " .. (problem or "the plug-in's saved state has no state string"))
        return
    end
    local head = ttl:sub (from, to):match ('^(:StateString>%s+")')
    local file = io.open (path, "wb")
    file:write (ttl:sub (1, from - 1) .. head .. encodeJuceBase64 (plantedChunk()) .. '"' .. ttl:sub (to + 1))
    file:close()
    finish (true, "planted")
    return
end

if not AudioEngine:set_backend ("None (Dummy)", "", "") then
    finish (false, "the dummy audio backend is missing")
    return
end

if mode == "save" then
    if not create_session (folder, sessionName, 48000) then
        finish (false, "could not create a session in " .. folder)
        return
    end

    local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
                                           ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
                                           false, ARDOUR.PluginInfo(), nil, nil, 1, trackName,
                                           ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal,
                                           true, false)
    if tracks:size() ~= 1 then
        finish (false, "could not add a MIDI track")
        return
    end

    local name, kind = pluginSpec()
    local proc = ARDOUR.LuaAPI.new_plugin (Session, name, kind, "")
    if proc:isnil() then
        finish (false, "the host does not list the " .. format .. " of Orvell2")
        return
    end
    tracks:front():add_processor_by_index (proc, 0, nil, true)
    settle()

    local plugin = proc:to_insert():plugin (0)
    local preset = plugin:preset_by_label (programName)
    if preset == nil or not plugin:load_preset (preset) then
        finish (false, "the host's preset list has no \"" .. programName .. "\"")
        return
    end
    settle()

    local controls = controlsByLabel (proc)
    if format == "VST3" then
        print ("RECALL program loaded: " .. describe (controls))
    end
    for _, change in ipairs (changes) do
        local control = controls[change.label]
        if control == nil then
            finish (false, "no control named " .. change.label)
            return
        end
        control:set_value (hostValue (change, control), PBD.GroupControlDisposition.NoGroup)
    end
    settle()

    if format == "VST3" then
        print ("RECALL before save: " .. describe (controls))
    end
    Session:save_state ("", false, false, false, false, false)
    finish (true, "saved")
    return
end

if not load_session (folder, sessionName) then
    finish (false, "could not open the session in " .. folder)
    return
end
settle()

local route = Session:route_by_name (trackName)
local proc = route:isnil() and nil or route:nth_plugin (0)
if proc == nil or proc:isnil() then
    finish (false, "the reopened session has no plug-in on the track")
    return
end

-- Saves the session again and gives the plug-in's state chunk as saved; nil, with the run
-- finished, when there is none.
local function resavedLv2Chunk()
    Session:save_state ("", false, false, false, false, false)
    local chunk, problem = savedLv2Chunk()
    if chunk == nil then
        finish (false, "LV2: " .. problem)
    end
    return chunk
end

if mode == "resave" then
    local chunk = resavedLv2Chunk()
    if chunk == nil then return end
    local file = io.open (chunkFile, "wb")
    file:write (chunk)
    file:close()
    finish (true, "saved again, " .. #chunk .. " bytes")
    return
end

local plugin = proc:to_insert():plugin (0)
local controls = controlsByLabel (proc)
local wrong = {}

if format == "VST3" then
    -- The host shows the plug-in's own values: they are what it plays.
    print ("RECALL after reopen: " .. describe (controls) .. ", preset \"" .. plugin:last_preset().label .. "\"")
    for _, change in ipairs (changes) do
        local control = controls[change.label]
        local expected = control and hostValue (change, control)
        if control == nil or math.abs (control:get_value() - expected) > 1e-4 then
            wrong[#wrong + 1] = string.format ("%s is %.6g, saved %.6g", change.label,
                                               control and control:get_value() or -1, expected or -1)
        end
    end
else
    -- The host keeps no values of the LV2's properties: the plug-in's state, as the host
    -- saves it again now, tells what the plug-in holds.
    local chunk = resavedLv2Chunk()
    if chunk == nil then return end
    local program = chunk:match ("<[%w_]+[^>]-%sprogram=\"([^\"]*)\"")
    print ("RECALL after reopen: program " .. tostring (program) .. ", preset \"" .. plugin:last_preset().label .. "\"")
    if program ~= "2" then
        wrong[#wrong + 1] = "the program is " .. tostring (program) .. ", saved 2"
    end
    for _, change in ipairs (changes) do
        local control = controls[change.label]
        local id = control and control:name():match (":(p%x+)$")
        local text = id and chunk:match ("<PARAM id=\"" .. id .. "\" value=\"([^\"]*)\"")
        if text == nil or math.abs (tonumber (text) - change.value) > 1e-4 then
            wrong[#wrong + 1] = string.format ("%s is %s, saved %.6g", change.label, tostring (text), change.value)
        end
    end
end

if #wrong > 0 then
    finish (false, format .. ": " .. table.concat (wrong, "; "))
else
    finish (true, format .. ": the changed values survived")
end
