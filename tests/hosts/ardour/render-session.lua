-- Renders the test signal through TavrelT510 in a headless session and
-- exports the result as <export folder>/<name>.wav (32-bit float).
-- Arguments: session folder (must not exist), export folder, name, frames,
-- block size, then any of "<parameter>=<plain value>" and "disable" (the
-- insert disabled, which Ardour hands to the plug-in's host bypass).

local session_dir, export_dir, name = arg[1], arg[2], arg[3]
local frames, block_size = tonumber (arg[4]), tonumber (arg[5])

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend:set_buffer_size (block_size) == 0, "cannot set the block size")
assert (create_session (session_dir, "render", 44100), "cannot create the session")

local track = Session:new_audio_track (2, 2, nil, 1, "signal", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local signal = ARDOUR.LuaAPI.new_luaproc (Session, "Host Test Signal")
assert (not signal:isnil (), "no test signal generator")
assert (track:add_processor_by_index (signal, 0, nil, true) == 0)

-- The plug-in format: VST3 unless TAVREL_PLUGIN_TYPE names another (LXVST),
-- or is "none" for a session with the signal alone.
local plugin_type_name = os.getenv ("TAVREL_PLUGIN_TYPE") or "VST3"
local proc, insert, plugin
if plugin_type_name == "none" then
	assert (#arg < 6, "settings need a plug-in")
else
	proc = ARDOUR.LuaAPI.new_plugin (Session, "TavrelT510", ARDOUR.PluginType[plugin_type_name], "")
	assert (not proc:isnil (), "TavrelT510 did not instantiate")
	assert (track:add_processor_by_index (proc, 1, nil, true) == 0)
	insert = proc:to_insert ()
	plugin = insert:plugin (0)
	print ("plugin: " .. plugin:name () .. " by " .. plugin:maker ())
end

local function parameter (label)
	for i = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_label (i) == label then
			return i
		end
	end
	error ("no parameter " .. label)
end

for i = 6, #arg do
	if arg[i] == "disable" then
		insert:enable (false)
		print ("insert enabled: " .. tostring (insert:enabled ()) .. ", processing: " .. tostring (insert:active ()))
	else
		local label, value = arg[i]:match ("^(.+)=([^=]+)$")
		assert (label, "bad setting " .. arg[i])
		assert (ARDOUR.LuaAPI.set_processor_param (proc, parameter (label), tonumber (value)), "cannot set " .. label)
		print ("set " .. label .. " = " .. value)
	end
end

-- Parameter changes reach the plug-in with the next process cycle: the
-- export starts once the signal generator before it has run twice more,
-- so that one whole cycle began after the last change.
local runs = signal:to_insert ():plugin (0):to_luaproc ():shmem ()
local before = runs:atomic_get_int (0)
local polls = 0
while runs:atomic_get_int (0) < before + 2 do
	assert (polls < 6000, "the session processed no cycle within a minute")
	ARDOUR.LuaAPI.usleep (10000)
	polls = polls + 1
end

local job = Session:simple_export ()
job:set_folder (export_dir)
job:set_name (name)
job:set_range (0, frames)
assert (job:set_preset ("5f1f2c1e-7a44-4b0e-9d6b-3c2a8e0f7a01"), "no float export preset")
assert (job:check_outputs (), "nothing to export")
assert (job:run_export (), "export failed")
print ("exported " .. name)

close_session ()
