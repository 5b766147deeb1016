resource "kubernetes_namespace_v1" "example" {
  metadata {
    name = "example"
  }

  depe)nds_on = [module.aks]
}

resource "kubernetes_pod" "aspnet_app" {
  #checkov:skip=CKV_K8S_8:We don't need readiness probe for this simple example.
  #checkov:skip=CKV_K8S_9:We don't need readiness probe for this simple example.
  #checkov:skip=CKV_K8S_22:readOnlyRootFilesystem would block our pod from working
  #checkov:skip=CKV_K8S_28:capabilities would block our pod from working
  metadata {
    labels = {
      app = "aspnetapp"
    }
    name      = "aspnetapp"
