package helper;

import java.io.File;
import java.util.ArrayList;
import java.util.List;
import neko.standin.CallLog;

/**
 * Stand-in of the asynchronous effect player. Loads wait until deliverLoads(), which stands for
 * the GL thread's turn: each file is then reported through the library's exports.
 */
public final class CCAsyncSEPlayer {
    private static final List<String> pending = new ArrayList<>();
    private static int nextId = 1;

    private CCAsyncSEPlayer() {}

    public static void preloadEffectAsync(String path) {
        CallLog.add("CCAsyncSEPlayer", "preloadEffectAsync", path);
        pending.add(path);
    }

    public static void preloadEffectAsyncArray(String paths) {
        CallLog.add("CCAsyncSEPlayer", "preloadEffectAsyncArray", paths);
        for (String p : paths.split(",")) {
            if (!p.isEmpty()) pending.add(p);
        }
    }

    public static int playEffectStatic(String path, boolean loop) {
        CallLog.add("CCAsyncSEPlayer", "playEffectStatic", path, loop);
        return nextId++;
    }

    public static void setEffectsVolumeStatic(float volume) {
        CallLog.add("CCAsyncSEPlayer", "setEffectsVolumeStatic", volume);
    }

    public static void pauseAllEffectsStatic() {
        CallLog.add("CCAsyncSEPlayer", "pauseAllEffectsStatic");
    }

    public static void resumeAllEffectsStatic() {
        CallLog.add("CCAsyncSEPlayer", "resumeAllEffectsStatic");
    }

    public static void pauseLoadingTask() {
        CallLog.add("CCAsyncSEPlayer", "pauseLoadingTask");
    }

    public static void resumeLoadingTask() {
        CallLog.add("CCAsyncSEPlayer", "resumeLoadingTask");
    }

    /** Reports every pending load: an existing file as loaded, any other as failed. */
    public static int deliverLoads() {
        List<String> batch = new ArrayList<>(pending);
        pending.clear();
        for (String path : batch) {
            if (new File(path).isFile()) nativeOnLoadSucceed(path);
            else nativeOnLoadFailer(path);
        }
        return batch.size();
    }

    private static native void nativeOnLoadSucceed(String path);

    private static native void nativeOnLoadFailer(String path);
}
