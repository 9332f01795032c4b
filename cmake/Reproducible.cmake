# Builds that do not depend on when or where they run: __DATE__, __TIME__
# and __TIMESTAMP__ are warned about (errors with ORSOLAN_WERROR), and paths
# that the compiler writes into objects (__FILE__, debug information) are
# made relative to the tree and the build directory. GCC tries the last
# given map first, so the build directory, which may lie inside the tree,
# comes second. Together with the deterministic archives of Debian's
# binutils and dates that come from SOURCE_DATE_EPOCH, never from the clock,
# two builds of one commit give the same bytes (scripts/check-reproducible.sh
# checks it).
add_compile_options(-Wdate-time)
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
