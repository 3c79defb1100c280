# Wraps Emscripten's module script in a function, kestorEngineSource(), that
# returns the module factory: the page calls it, and puts its text in the
# worker's Blob, so one file serves both without any fetch.
file(READ ${MODULE} module)
file(WRITE ${OUTPUT} "// The engine in WebAssembly, built from the project's C++ sources.\n"
  "function kestorEngineSource() {\n${module}\nreturn KestorEngine;\n}\n")
