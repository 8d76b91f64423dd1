-- Makes a session with one track holding TavrelT510 and saves it, for
-- Ardour's GUI to open. Arguments: session folder (must not exist), plug-in
-- format (VST3 or LXVST). Prints the IDs by which Ardour's GUI state names
-- the plug-in's window: "route <id> processor <id>".

local session_dir, plugin_type_name = arg[1], arg[2]

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session (session_dir, "typing", 44100), "cannot create the session")

local track = Session:new_audio_track (2, 2, nil, 1, "t", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local proc = ARDOUR.LuaAPI.new_plugin (Session, "TavrelT510", ARDOUR.PluginType[plugin_type_name], "")
assert (not proc:isnil (), "TavrelT510 did not instantiate")
assert (track:add_processor_by_index (proc, 0, nil, true) == 0)
print ("route " .. track:to_stateful ():id ():to_s () .. " processor " .. proc:to_stateful ():id ():to_s ())

Session:save_state ("", false, false, false, false, false)
close_session ()
