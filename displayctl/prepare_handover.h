#pragma once

// Runs `displayctl prepare` as the program displayctl-prepare, with the
// arguments after "prepare" (argv[2] on). Returns only when that fails,
// with the failure status, having said why on stderr.
int handOverToPrepare(char **argv);
