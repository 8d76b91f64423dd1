ardour {
	["type"]    = "dsp",
	name        = "Host Test Signal",
	category    = "Utility",
	license     = "MIT",
	author      = "TavrelT510",
	description = [[Stereo sines in level steps, computed from the transport position so that every render of the session holds the same samples.]]
}

-- Keep in step with TestSignal.cpp, which computes the same samples for our own host.
local levels = { 0.05, 0.5, 0.1, 0.7, 0.02, 0.4 }
local frequencies = { 220, 330 }
local rate = 44100

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

-- Each run is counted in the shared memory, where a session script sees
-- that the session has processed a cycle.
function dsp_init (sample_rate)
	rate = sample_rate
	self:shmem ():allocate (1)
	self:shmem ():clear ()
end

function dsp_run (ins, outs, n_samples)
	local shmem = self:shmem ()
	shmem:atomic_set_int (0, shmem:atomic_get_int (0) + 1)
	local rolling = Session:transport_rolling ()
	local start = Session:transport_sample ()
	local step = rate // 2
	for c = 1, 2 do
		local out = outs[c]:array ()
		for i = 1, n_samples do
			local n = start + i - 1
			local segment = n // step + 1
			if rolling and n >= 0 and segment <= #levels then
				out[i] = levels[segment] * math.sin (2 * math.pi * frequencies[c] * n / rate)
			else
				out[i] = 0
			end
		end
	end
end
