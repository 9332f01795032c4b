# Builds that do not depend on where the tree or the build directory is:
# paths that the compiler writes into objects (__FILE__, debug information)
# are made relative to them. GCC tries the last given map first, so the build
# directory, which may lie inside the tree, comes second. Together with the
# deterministic archives of Debian's binutils and a date that comes from
# SOURCE_DATE_EPOCH, never from the clock, two builds of one commit give the
# same bytes (scripts/check-reproducible.sh checks it).
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
