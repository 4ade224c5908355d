@echo off
rem Installs the touch screen suite. Run it from the drive and directory that
rem hold the suite, with the destination directory: A:  then  INSTALL C:\TOUCH
if "%1"=="" goto usage
if not exist SETUP.EXE goto notsource
if not exist KORIN.EXE goto notsource

rem SETUP checks and creates the destination and writes the batch lines that
rem set SRC_PATH and DEST_PATH; its messages reach the screen on standard error.
set SRC_PATH=
set DEST_PATH=
set TS_BAT=C:\TSSETUP.BAT
if not "%TEMP%"=="" set TS_BAT=%TEMP%\TSSETUP.BAT
SETUP %1 > %TS_BAT%
if errorlevel 1 goto failed
call %TS_BAT%
del %TS_BAT%
if "%DEST_PATH%"=="" goto failed
if "%SRC_PATH%\"=="%DEST_PATH%" goto same

rem One pair of lines per file: DOSBox's shell has no FOR.
if exist %SRC_PATH%\KORIN.EXE copy %SRC_PATH%\KORIN.EXE %DEST_PATH% > NUL
if not exist %DEST_PATH%KORIN.EXE echo KORIN.EXE was not copied to %DEST_PATH%
if exist %SRC_PATH%\TOUCHDIA.EXE copy %SRC_PATH%\TOUCHDIA.EXE %DEST_PATH% > NUL
if not exist %DEST_PATH%TOUCHDIA.EXE echo TOUCHDIA.EXE was not copied to %DEST_PATH%
if exist %SRC_PATH%\NOLDA.EXE copy %SRC_PATH%\NOLDA.EXE %DEST_PATH% > NUL
if not exist %DEST_PATH%NOLDA.EXE echo NOLDA.EXE was not copied to %DEST_PATH%
if exist %SRC_PATH%\PERIX.EXE copy %SRC_PATH%\PERIX.EXE %DEST_PATH% > NUL
if not exist %DEST_PATH%PERIX.EXE echo PERIX.EXE was not copied to %DEST_PATH%
if exist %SRC_PATH%\GRUVEN.EXE copy %SRC_PATH%\GRUVEN.EXE %DEST_PATH% > NUL
if not exist %DEST_PATH%GRUVEN.EXE echo GRUVEN.EXE was not copied to %DEST_PATH%
if exist %SRC_PATH%\SKETO.EXE copy %SRC_PATH%\SKETO.EXE %DEST_PATH% > NUL
if not exist %DEST_PATH%SKETO.EXE echo SKETO.EXE was not copied to %DEST_PATH%
if exist %SRC_PATH%\LINZERO.EXE copy %SRC_PATH%\LINZERO.EXE %DEST_PATH% > NUL
if not exist %DEST_PATH%LINZERO.EXE echo LINZERO.EXE was not copied to %DEST_PATH%
if exist %SRC_PATH%\README.TXT copy %SRC_PATH%\README.TXT %DEST_PATH% > NUL
if not exist %DEST_PATH%README.TXT echo README.TXT was not copied to %DEST_PATH%
if not exist %DEST_PATH%KORIN.EXE goto incomplete
echo The touch screen suite is installed in %DEST_PATH%
echo Next: start KORIN, check the panel with TOUCHDIA, then calibrate it
echo (TOUCHDIA, Option menu, Panel Mapping). README.TXT tells more.
goto end

:usage
echo Usage: INSTALL destination     for example: INSTALL C:\TOUCH
echo Run it from the drive and directory that hold INSTALL.BAT and SETUP.EXE.
goto end

:notsource
echo INSTALL must run from the drive and directory that hold the suite:
echo make that drive current (for example A:) and type INSTALL %1
goto end

:failed
if exist %TS_BAT% del %TS_BAT%
echo Installation stopped: nothing was copied.
goto end

:same
echo %DEST_PATH% already holds the suite: nothing to copy.
goto end

:incomplete
echo Installation incomplete: KORIN.EXE is not in %DEST_PATH%

:end
set TS_BAT=
