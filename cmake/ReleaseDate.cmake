# The release date of this version, ORSOLAN_RELEASE_EPOCH (set beside
# project()), in the forms that name it:
#   ORSOLAN_RELEASE_DATE            YYYY-MM-DD, the manual page's date
#   ORSOLAN_RELEASE_CHANGELOG_DATE  RFC 2822, the Debian changelog's date
# CMake's own calendar does the conversion: string(TIMESTAMP) reads the time
# from SOURCE_DATE_EPOCH when that is set, so it is set to the release date
# for these two calls only, and then put back as it was.
if(NOT ORSOLAN_RELEASE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "ORSOLAN_RELEASE_EPOCH is not a number of seconds since 1970: \"${ORSOLAN_RELEASE_EPOCH}\"")
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(orsolan_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${ORSOLAN_RELEASE_EPOCH})
string(TIMESTAMP ORSOLAN_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP ORSOLAN_RELEASE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(DEFINED orsolan_saved_epoch)
  set(ENV{SOURCE_DATE_EPOCH} "${orsolan_saved_epoch}")
  unset(orsolan_saved_epoch)
else()
  unset(ENV{SOURCE_DATE_EPOCH})
endif()
