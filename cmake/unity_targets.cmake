# Unity layout of the larger application targets (included from the top
# CMakeLists.txt once every component has been added).
#
# These targets are merged in groups chosen here rather than in the fixed
# batches of tavrin_build_speedups: their .cpp files reuse a few file-local
# names (helpers in anonymous namespaces, `static` functions, aliases), and a
# merged unit must never hold two files that define one of them: the names
# would collide or, worse, quietly become overloads of each other. Instead of
# compiling such a file on its own (TAVRIN_UNITY_APART), which parses all its
# headers again, every file goes to the first group that has room and holds
# none of the files it must stay apart from.
#
#   TAVRIN_UNITY_GROUPS     <target>:<files per group>
#   TAVRIN_UNITY_SEPARATE   "<target>: <file> <file>..." — files (paths under
#                           the component's directory) that must not share a
#                           unit, with the name they share beside the entry.
#
# A new file joins a group on the next configure. If a merged unit then fails
# with a redefinition, or two helpers of one name but different parameters
# meet, add an entry here (or give the helper a name of its own). A stale
# entry (a file gone) is only a warning. -DTAVRIN_UNITY=OFF builds every file
# on its own, as for every other target.
#
# Group size: a unit of these targets costs about its headers once (6-9 s of
# parsing for the application's files, and as much again for the templates
# they instantiate) plus each file's own code, so fewer, larger groups make
# the cold build cheaper. Two groups per target (about a minute each) still
# give a 2-core build two units to run side by side at its end
# (tavrin-client-lib_tests compiles last: it links the client).

set(TAVRIN_UNITY_GROUPS
  dashboard:20
  dashboard_tests:20
  dashboard-gfx:14
  dashboard-gfx_tests:14
  tavrin-client-lib:29
  tavrin-client-lib_tests:35
)

set(TAVRIN_UNITY_SEPARATE
  "dashboard: viewer_camera.cpp viewer_extents.cpp"              # mat_mul
  "dashboard: browser_drawer.cpp footer.cpp"                     # radii
  "dashboard: viewer_chrome.cpp viewer_layers.cpp"               # rc (and direct.cpp, compiled on its own)
  "dashboard: footer.cpp viewer_chrome.cpp"                      # rgba_of
  "dashboard: browser_drawer.cpp dialog.cpp"                     # argb (dialog's in dashboard::dialog)
  "dashboard_tests: tests/browser_drawer_test.cpp tests/browser_test.cpp"   # drain, Kind
  "dashboard_tests: tests/browser_test.cpp tests/preview_labels_test.cpp"   # ids
  "dashboard_tests: tests/viewer_golden_gl_test.cpp tests/viewer_picture_gl_test.cpp tests/dialog_test.cpp"  # mock_document, no_panels
  "dashboard-gfx: gpuclock.cpp host.cpp render_loop.cpp"         # Clock
  "dashboard-gfx: phase.cpp render_loop.cpp"                     # MsD, MsF, add_checked (phase's in dashboard_gfx::phase)
  "dashboard-gfx: direct.cpp panel_gpu.cpp"                      # uniform_buffer
  "dashboard-gfx_tests: tests/golden_gl_test.cpp tests/hud_gl_test.cpp"     # SdlWindow
  "dashboard-gfx_tests: tests/direct_pipelines_test.cpp tests/panel_shader_test.cpp"  # expect_entry_passes
  "dashboard-gfx_tests: tests/dashboard_frame_test.cpp tests/pictures_test.cpp tests/viewer_frame_gl_test.cpp tests/viewer_frame_test.cpp"  # kFormat
  "dashboard-gfx_tests: tests/hud_gl_test.cpp tests/viewer_frame_gl_test.cpp"  # kW, kH
  "dashboard-gfx_tests: tests/direct_pipelines_gl_test.cpp tests/panel_shader_gl_test.cpp"  # kSide
  "tavrin-client-lib: client_frame.cpp dashboards.cpp"           # icon_set
  "tavrin-client-lib_tests: tests/golden_script_test.cpp tests/log_file_test.cpp"  # Clock (steady here, system there)
  "tavrin-client-lib_tests: tests/look_test.cpp tests/pane_drag_test.cpp"         # FakeViewer
  "tavrin-client-lib_tests: tests/golden_script_test.cpp tests/root_input_test.cpp"  # K
  "tavrin-client-lib_tests: tests/people_test.cpp tests/windows_input_gl_test.cpp"  # key
  "tavrin-client-lib_tests: tests/boot_settings_test.cpp tests/viewer_knobs_test.cpp"  # one
  "tavrin-client-lib_tests: tests/log_file_test.cpp tests/logging_test.cpp"        # read_file
)

# Groups the target's .cpp files (see above) and turns its
# unity build on in group mode.
function(tavrin_unity_groups target per_group)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  # Pairs of files that must stay apart, as "a|b".
  set(apart "")
  set(named "")
  foreach(entry ${TAVRIN_UNITY_SEPARATE})
    if(NOT entry MATCHES "^([^:]+):(.*)$" OR NOT CMAKE_MATCH_1 STREQUAL target)
      continue()
    endif()
    separate_arguments(files UNIX_COMMAND "${CMAKE_MATCH_2}")
    set(present "")
    foreach(f ${files})
      if(EXISTS ${dir}/${f})
        list(APPEND present ${dir}/${f})
      else()
        message(WARNING "TAVRIN_UNITY_SEPARATE names ${target}: ${f}, which does not exist")
      endif()
    endforeach()
    list(APPEND named ${present})
    foreach(a ${present})
      foreach(b ${present})
        if(NOT a STREQUAL b)
          list(APPEND apart "${a}|${b}")
        endif()
      endforeach()
    endforeach()
  endforeach()

  # The target's sources, those named in an entry first.
  set(files "")
  set(constrained "")
  foreach(src ${sources})
    if(NOT src MATCHES "\\.(cpp|cc|cxx|c)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${src})
      set(src ${dir}/${src})
    endif()
    # Compiled on its own (TAVRIN_UNITY_APART).
    get_source_file_property(alone ${src} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(alone)
      continue()
    endif()
    list(FIND named ${src} is_named)
    if(NOT is_named EQUAL -1)
      list(APPEND constrained ${src})
    else()
      list(APPEND files ${src})
    endif()
  endforeach()
  list(LENGTH constrained n_constrained)
  list(LENGTH files n_free)
  math(EXPR n "${n_constrained} + ${n_free}")
  if(n EQUAL 0)
    return()
  endif()
  # As many groups as the size asks for, filled evenly (no group of one left
  # over at the end); a file that fits none of them opens another.
  math(EXPR count "(${n} + ${per_group} - 1) / ${per_group}")
  math(EXPR room "(${n} + ${count} - 1) / ${count}")
  foreach(g RANGE ${count})
    set(members_${g} "")
  endforeach()

  # Constrained files go to the emptiest group they may join (so they spread
  # out), the others to the first group with room (so neighbouring files,
  # which tend to share headers, stay together).
  foreach(src ${constrained} ${files})
    list(FIND constrained ${src} is_constrained)
    set(placed "")
    set(best_n ${room})
    set(g 0)
    while(g LESS count)
      list(LENGTH members_${g} size)
      if(size LESS room)
        set(ok TRUE)
        foreach(m ${members_${g}})
          list(FIND apart "${src}|${m}" hit)
          if(NOT hit EQUAL -1)
            set(ok FALSE)
            break()
          endif()
        endforeach()
        if(ok AND is_constrained EQUAL -1)
          set(placed ${g})
          break()
        elseif(ok AND size LESS best_n)
          set(placed ${g})
          set(best_n ${size})
        endif()
      endif()
      math(EXPR g "${g} + 1")
    endwhile()
    if(placed STREQUAL "")
      set(placed ${count})
      set(members_${count} "")
      math(EXPR count "${count} + 1")
    endif()
    list(APPEND members_${placed} ${src})
    set_source_files_properties(${src} TARGET_DIRECTORY ${target}
      PROPERTIES UNITY_GROUP "${target}_${placed}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

if(TAVRIN_UNITY)
  foreach(entry ${TAVRIN_UNITY_GROUPS})
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 target)
    list(GET parts 1 per_group)
    # Only where tavrin_build_speedups made it a unity build (not listed in
    # TAVRIN_NO_UNITY, no NO_UNITY of its own).
    if(TARGET ${target})
      get_target_property(unity ${target} UNITY_BUILD)
      if(unity)
        tavrin_unity_groups(${target} ${per_group})
      endif()
    endif()
  endforeach()
endif()

# The heavy job pool. The client's units (tavrin-client-lib and its tests,
# five in all: fewer, larger units read the application's headers fewer
# times) peak at about 3.4 GB each in cc1plus (2.4-2.9 GB when there were
# six), against 1.84 GB at most for
# the others measured (studio_tests 1.84 GB, tavrin-hub_tests 1.56,
# dataview-tab_tests 1.41, dataview-pane_tests 1.33, dataview-config_tests
# 1.22, the dashboard and dashboard-gfx units 0.4-1.1, most units under 1);
# a cold build ran all six side by side. Smaller groups do not bring them down: one test file that
# includes the mock client run takes 1.5 GB alone (1.2 GB of it in template
# instantiation), half a test group still 2.2 GB, a third 1.65 GB even with
# GCC's own heap settings, and each split parses the application's headers
# again (two halves: a quarter more compile time than the whole). So the
# units stay as they are, and at most TAVRIN_HEAVY_JOBS of them compile at
# once (Ninja only; the rest of the build fills the other jobs). The default
# is one per 10 GB of the machine's memory (at least one): under a third of
# it. Their component is added first (TAVRIN_HEAVY_COMPONENTS in
# cmake/Tavrin.cmake), so they start at the beginning of a cold build and
# their queue runs beside the rest instead of after it.
set(TAVRIN_HEAVY_TARGETS tavrin-client-lib tavrin-client-lib_tests)
cmake_host_system_information(RESULT tavrin_memory_mb QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR tavrin_heavy_default "${tavrin_memory_mb} / 10240")
if(tavrin_heavy_default LESS 1)
  set(tavrin_heavy_default 1)
endif()
set(TAVRIN_HEAVY_JOBS ${tavrin_heavy_default} CACHE STRING
  "How many of the client's heaviest units compile at once (Ninja; 0: no limit)")
if(CMAKE_GENERATOR MATCHES "Ninja" AND TAVRIN_HEAVY_JOBS GREATER 0)
  set_property(GLOBAL APPEND PROPERTY JOB_POOLS tavrin_heavy=${TAVRIN_HEAVY_JOBS})
  foreach(target ${TAVRIN_HEAVY_TARGETS})
    if(TARGET ${target})
      set_property(TARGET ${target} PROPERTY JOB_POOL_COMPILE tavrin_heavy)
    endif()
  endforeach()
endif()
