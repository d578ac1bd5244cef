.pragma library

// The root view of a test, once it shows the workspace: made from `component` as a temporary
// object of `testCase`, rendered, and its opening cover gone (the cover stays until the first
// screen is built, then fades).
function create(testCase, component) {
    const root = testCase.createTemporaryObject(component, testCase)
    testCase.verify(root)
    testCase.waitForRendering(root)
    testCase.tryCompare(testCase.findChild(root, "cover.vaultOpening"), "visible", false)
    return root
}
