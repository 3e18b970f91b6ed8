#!/usr/bin/env bash
# Runs one command inside its own X server with Mesa's software OpenGL and OpenAL's null output,
# for running the client or a tool by hand. The gl test programs need no wrapper: each starts an
# Xvfb of its own (tests/support/gl/gl_main.cpp).
export LIBGL_ALWAYS_SOFTWARE=1
export GALLIUM_DRIVER=llvmpipe
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" "$@"
