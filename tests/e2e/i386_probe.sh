# Sourced by with_wine32.sh (after processes.sh) and by its test: whether
# the kernel starts a program, inside a root.

# Starts PROGRAM --version inside ROOT (bounded) and leaves what it said in
# probe_output. Returns 0 when it ran, 1 when the kernel refused its format
# ("Exec format error"), 2 on any other failure.
#
# The root's bash starts it: chroot and timeout use the C library's execvp,
# which hands a program the kernel refuses to /bin/sh as a script, and that
# shell reports an error of its own (a syntax error, say), never the
# refusal. bash reports the refusal.
probe_program() {
  local root=$1 program=$2
  if probe_output=$(run_bounded 30 chroot "$root" /bin/bash -c '"$0" --version' \
    "$program" 2>&1); then
    return 0
  fi
  [[ $probe_output == *"Exec format error"* ]] && return 1
  return 2
}
