#pragma once

// What a mesh file's size costs the program's loading, on files far larger than its own.

// Writes a torus .mesh file of about `mebibytes` MiB (a ring of quads, 64 around the tube, two
// triangles each) and prints its counts and size. False when it cannot be written.
bool WriteLargeTorus(const char* path, double mebibytes);

// Loads the mesh file with the program's LoadMesh on the program's context and prints, as
// `name=value` pairs on one line, the file's size, the load's milliseconds and the process's
// working set and pagefile usage (current and peak) before and after. False when it fails.
bool MeasureMeshLoad(const char* path);
