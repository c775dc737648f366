# A target w in a folder with a wing, w/inner, which w puts on the include path
# of those that link it: w's own include of the wing's header is sound, c's is
# not, as c links nothing.
set(here ${CMAKE_CURRENT_LIST_DIR})
set(TARGETS w c)
set(w_DIR ${here}/w)
set(w_WINGS ${here}/w/inner)
set(w_FILES ${here}/w/w.cpp)
set(w_INCLUDES ${here}/w;${here}/w/inner)
set(c_DIR ${here}/c)
set(c_FILES ${here}/c/c.cpp)
