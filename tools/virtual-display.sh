# Sourced (POSIX sh) by the scripts that need a private X server.
#
#   start_virtual_display WIDTHxHEIGHTxDEPTH   sets VIRTUAL_DISPLAY (":N")
#   stop_virtual_display                       stops every server it started
#
# The server picks a free display itself and says which (-displayfd), so two
# scripts that start one at the same time never take the same number, as they
# can with xvfb-run -a. A server that says it is ready is still probed with a
# client: one that a client cannot reach (another server on the same number in
# a neighbouring namespace answers first, say) is kept running, so that the
# next one takes another number, and a new one is started. -noreset: a server
# that resets when its last client leaves (the probe) refuses the next one for
# a moment.

VIRTUAL_DISPLAY=
VIRTUAL_DISPLAY_SERVERS=

start_virtual_display() {
    VIRTUAL_DISPLAY=
    _vd_attempt=0
    while [ "$_vd_attempt" -lt 3 ]; do
        _vd_attempt=$((_vd_attempt + 1))
        _vd_number=$(mktemp)
        _vd_log=$(mktemp)
        Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$_vd_number" 2>"$_vd_log" &
        _vd_server=$!
        VIRTUAL_DISPLAY_SERVERS="$VIRTUAL_DISPLAY_SERVERS $_vd_server"
        _vd_tries=0
        while [ ! -s "$_vd_number" ] && [ "$_vd_tries" -lt 100 ] && kill -0 "$_vd_server" 2>/dev/null; do
            _vd_tries=$((_vd_tries + 1))
            sleep 0.1
        done
        # -displayfd writes the number and its newline in two writes.
        sleep 0.05
        _vd_display=$(tr -dc '0-9' <"$_vd_number")
        if [ -n "$_vd_display" ] && DISPLAY=":$_vd_display" xdpyinfo >/dev/null 2>&1; then
            VIRTUAL_DISPLAY=":$_vd_display"
            rm -f "$_vd_number" "$_vd_log"
            return 0
        fi
        if [ -n "$_vd_display" ]; then
            echo "virtual display: no client reaches the server on :$_vd_display (attempt $_vd_attempt)" >&2
        else
            echo "virtual display: the server gave no display number (attempt $_vd_attempt)" >&2
        fi
        sed 's/^/  Xvfb: /' "$_vd_log" >&2
        rm -f "$_vd_number" "$_vd_log"
    done
    return 1
}

stop_virtual_display() {
    for _vd_server in $VIRTUAL_DISPLAY_SERVERS; do
        kill "$_vd_server" 2>/dev/null || true
    done
    for _vd_server in $VIRTUAL_DISPLAY_SERVERS; do
        wait "$_vd_server" 2>/dev/null || true
    done
    VIRTUAL_DISPLAY_SERVERS=
}
